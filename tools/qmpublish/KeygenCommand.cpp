// qmpublish keygen -o DIR: a new Ed25519 key pair in minisign's format.
#include <cstdio>
#include <filesystem>

#include "common/signing/MinisignKeys.h"
#include "platform/secret_input.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

// Passed to UsageError and Fail, so messages of this command say "keygen".
const char kName[] = "keygen";
const char kUsage[] =
    "Usage: qmpublish keygen -o DIR [--password-file FILE | --no-password]\n"
    "\n"
    "Writes a new signing key pair in minisign's format: DIR/qmpublish.key (the secret key,\n"
    "encrypted with a password) and DIR/qmpublish.pub (the public key, whose second line is\n"
    "the launcher's QM_UPDATE_PUBLIC_KEY). Without --password-file the password is asked on\n"
    "the terminal; --no-password writes the secret key unencrypted. Existing files are kept:\n"
    "the command fails instead. Keys made with 'minisign -G' work as well.\n";

// Leaves password empty only for --no-password, which is how RunKeygen picks the unencrypted form.
// Otherwise it reads the first line of the password file or asks twice on the terminal, and
// refuses an empty result.
bool ReadPassword(const CommandLine& cl, std::string* password, std::string* error) {
  if (cl.Has("--no-password")) return true;
  if (cl.Has("--password-file")) {
    if (!ReadWholeFile(cl.Value("--password-file"), password, error)) return false;
    // Only the first line counts, so a file holding "pw\r\n" gives "pw".
    const size_t end = password->find_first_of("\r\n");
    if (end != std::string::npos) password->erase(end);
  } else {
    std::string again;
    // The second prompt is skipped when the first one fails.
    if (!platform::ReadSecretFromTerminal("Password for the new secret key: ", password) ||
        !platform::ReadSecretFromTerminal("Password again: ", &again)) {
      *error = "no terminal to ask for a password: give --password-file or --no-password";
      return false;
    }
    if (again != *password) {
      *error = "the passwords differ";
      return false;
    }
  }
  // Reached only when a password was read, so a password file whose first line is empty also fails
  // here.
  if (password->empty()) {
    *error = "empty password (use --no-password for an unencrypted key)";
    return false;
  }
  return true;
}

}  // namespace

int RunKeygen(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  if (!cl.Parse(args, {{{"-o", "--output"}, true}, {{"--password-file"}, true}, {{"--no-password"}, false}}, &error)) {
    return UsageError(kName, error);
  }
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // No positional argument is allowed; the folder comes only through -o.
  if (!cl.Has("--output") || !cl.Positional().empty()) return UsageError(kName, "expected -o DIR and nothing else");
  if (cl.Has("--no-password") && cl.Has("--password-file")) {
    return UsageError(kName, "--no-password and --password-file exclude each other");
  }
  const std::string dir = cl.Value("--output");
  const std::string secretPath = dir + "/qmpublish.key", publicPath = dir + "/qmpublish.pub";
  // Checked before the password is asked, so an existing key pair is never overwritten and nobody
  // types a password in vain.
  if (fs::exists(secretPath) || fs::exists(publicPath)) {
    return Fail(kName, secretPath + " or " + publicPath + " exists already");
  }
  std::string password;
  if (!ReadPassword(cl, &password, &error)) return Fail(kName, error);
  signing::SecretKey secret;
  signing::PublicKey pub;
  std::string secretText;
  // GenerateKeyPair takes no error argument, so its failure falls back to the generic message
  // below. The secret key's label follows whether password is empty, that is, whether
  // --no-password was given.
  if (!signing::GenerateKeyPair(&secret, &pub) ||
      !signing::FormatSecretKeyFile(
          secret, password, password.empty() ? "minisign unencrypted secret key" : "minisign encrypted secret key",
          &secretText, &error)) {
    return Fail(kName, error.empty() ? "cannot make a key pair" : error);
  }
  std::error_code ec;
  // A failure here is ignored; a folder that cannot be made shows up as a failed write below.
  fs::create_directories(dir, ec);
  if (!WriteNewFile(secretPath, secretText, &error) ||
      !WriteNewFile(publicPath, signing::FormatPublicKeyFile(pub), &error)) {
    return Fail(kName, error);
  }
  // The secret key file is narrowed to owner read and write after it is written, and an error here
  // is ignored.
  fs::permissions(secretPath, fs::perms::owner_read | fs::perms::owner_write, ec);
  // The last line gives the text to set as the launcher's QM_UPDATE_PUBLIC_KEY.
  std::printf("key %s\nsecret key: %s\npublic key: %s\nQM_UPDATE_PUBLIC_KEY=%s\n",
              signing::KeyIdText(pub.keyId).c_str(), secretPath.c_str(), publicPath.c_str(),
              signing::PublicKeyLine(pub).c_str());
  return kExitOk;
}

}  // namespace qmpublish
