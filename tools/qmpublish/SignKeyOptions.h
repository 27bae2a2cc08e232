// The signing options of the publishing commands: --sign-key FILE (or the environment variable
// QM_SIGN_KEY_FILE), --sign-key-password-file FILE, --expires DURATION and --sequence N. An
// encrypted key without a password file asks for its password on the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/signing/MinisignKeys.h"
#include "tools/qmpublish/CommandLine.h"

namespace qmpublish {

struct SignSettings {
  bool sign = false;  // a key was named
  signing::SecretKey key;
  int64_t expires = 0;  // seconds since 1970 UTC; 0: never
  // The lowest sequence to sign with; a root rebuilt without its manifests needs one above what
  // launchers accepted before.
  uint64_t minimumSequence = 0;
};

std::vector<OptionSpec> SignOptionSpecs();
// Loads the key (when one is named) and the expiry; false with a message, and *usage true when
// the options themselves are wrong (rather than the key file or its password).
bool ReadSignSettings(const CommandLine& cl, SignSettings* settings, std::string* error, bool* usage);
// "30d", "12h", "90m", "3600s" or plain seconds; false for anything else.
bool ParseDuration(const std::string& text, int64_t* seconds);
// Reads a secret key file, with the password from passwordFile, or asked on the terminal.
bool LoadSecretKey(const std::string& keyFile, const std::string& passwordFile, signing::SecretKey* key,
                   std::string* error);

}  // namespace qmpublish
