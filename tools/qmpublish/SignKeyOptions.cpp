/*
 * Turns the signing options into SignSettings. ReadSignSettings takes the key file from --sign-key
 * or else QM_SIGN_KEY_FILE. It turns --expires into an absolute time through ParseDuration and
 * checks --sequence. Only after those checks does it load the key with LoadSecretKey, which gets a
 * password from the password file or the terminal when the key needs one. *usage starts true and
 * is cleared just before the key is loaded, so only key and password failures count as non-usage
 * errors.
 */
#include "tools/qmpublish/SignKeyOptions.h"

#include <cstdlib>

#include "common/signing/SignedArea.h"
#include "platform/secret_input.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {

std::vector<OptionSpec> SignOptionSpecs() {
  return {{{"--sign-key"}, true}, {{"--sign-key-password-file"}, true}, {{"--expires"}, true}, {{"--sequence"}, true}};
}

// A trailing d, h, m or s sets the unit. Without one, an 's' is appended so the pop_back below
// removes it rather than a digit: "90m" gives 5400 and "3600" gives 3600. At most 9 digits keeps
// the product with 86400 within int64. Zero is refused, though *seconds has already been written.
bool ParseDuration(const std::string& text, int64_t* seconds) {
  if (text.empty()) return false;
  int64_t unit = 1;
  std::string digits = text;
  switch (text.back()) {
    case 'd':
      unit = 86400;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'm':
      unit = 60;
      break;
    case 's':
      break;
    default:
      digits.push_back('s');
  }
  digits.pop_back();
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  *seconds = std::strtoll(digits.c_str(), nullptr, 10) * unit;
  return *seconds > 0;
}

bool LoadSecretKey(const std::string& keyFile, const std::string& passwordFile, signing::SecretKey* key,
                   std::string* error) {
  std::string text;
  if (!ReadWholeFile(keyFile, &text, error)) return false;
  std::string password;
  if (signing::SecretKeyNeedsPassword(text)) {
    if (!passwordFile.empty()) {
      if (!ReadWholeFile(passwordFile, &password, error)) return false;
      // Only the first line of the password file counts, so a trailing newline is not part of the
      // password.
      const size_t end = password.find_first_of("\r\n");
      if (end != std::string::npos) password.erase(end);
    } else if (!platform::ReadSecretFromTerminal("Password for " + keyFile + ": ", &password)) {
      *error = keyFile + " is encrypted: give --sign-key-password-file or run on a terminal";
      return false;
    }
  }
  // The parser's message is prefixed with the key file's name.
  if (!signing::ParseSecretKey(text, password, key, error)) {
    *error = keyFile + ": " + *error;
    return false;
  }
  return true;
}

bool ReadSignSettings(const CommandLine& cl, SignSettings* settings, std::string* error, bool* usage) {
  *usage = true;
  std::string keyFile = cl.Value("--sign-key");
  if (keyFile.empty()) {
    const char* fromEnvironment = std::getenv("QM_SIGN_KEY_FILE");
    if (fromEnvironment) keyFile = fromEnvironment;
  }
  if (cl.Has("--expires")) {
    int64_t seconds = 0;
    if (!ParseDuration(cl.Value("--expires"), &seconds)) {
      *error = "--expires takes a duration such as 30d, 12h, 90m or 3600s";
      return false;
    }
    // The expiry counts from the moment the options are read.
    settings->expires = signing::SecondsNow() + seconds;
  }
  if (cl.Has("--sequence")) {
    const std::string text = cl.Value("--sequence");
    // At most 18 digits keeps the value below 10^18, well within uint64.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
      *error = "--sequence takes a whole number";
      return false;
    }
    settings->minimumSequence = std::strtoull(text.c_str(), nullptr, 10);
  }
  // With no key, options that only matter when signing are refused, while giving none of them
  // succeeds with sign left false.
  if (keyFile.empty()) {
    if (cl.Has("--expires") || cl.Has("--sign-key-password-file") || cl.Has("--sequence")) {
      *error = "--expires, --sequence and --sign-key-password-file need --sign-key (or QM_SIGN_KEY_FILE)";
      return false;
    }
    return true;
  }
  settings->sign = true;
  *usage = false;
  return LoadSecretKey(keyFile, cl.Value("--sign-key-password-file"), &settings->key, error);
}

}  // namespace qmpublish
