// qmpublish verify ROOT --public-key FILE: checks every signature and hash of a server root.
#include <cstdio>

#include "common/signing/MinisignKeys.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/SignedRootCheck.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// The command name as it appears in each message this command prints.
const char kName[] = "verify";
const char kUsage[] =
    "Usage: qmpublish verify ROOT --public-key FILE\n"
    "\n"
    "Checks the server root ROOT as a launcher built with the public key FILE (minisign's\n"
    "format) would: every area's manifest signature, area, expiry, and every file's size and\n"
    "SHA-256; a file the manifest does not name is a problem too. Prints one line per problem\n"
    "and exits with 1 when there is any.\n";

}  // namespace

int RunVerifySignatures(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  // --public-key is declared as taking a value. A parse error counts as a usage error, not a
  // failure.
  if (!cl.Parse(args, {{{"--public-key"}, true}}, &error)) return UsageError(kName, error);
  // Help is checked before the argument count, so "qmpublish verify --help" works without ROOT.
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() != 1 || !cl.Has("--public-key")) {
    return UsageError(kName, "expected ROOT and --public-key FILE");
  }
  std::string keyText;
  signing::PublicKey key;
  // A key file that cannot be read and a key that cannot be parsed give the same message, prefixed
  // with the key file's path.
  if (!ReadWholeFile(cl.Value("--public-key"), &keyText, &error) || !signing::ParsePublicKey(keyText, &key, &error)) {
    return Fail(kName, cl.Value("--public-key") + ": " + error);
  }
  std::vector<std::string> problems;
  // On failure every collected problem is printed on its own line on stderr, and the exit status
  // is kExitFailure.
  if (!CheckSignedRoot(cl.Positional()[0], key, &problems)) {
    for (const std::string& problem : problems) std::fprintf(stderr, "qmpublish verify: %s\n", problem.c_str());
    return kExitFailure;
  }
  // Success goes to stdout and names the key by its key ID text.
  std::printf("%s: every signature and file verifies with key %s\n", cl.Positional()[0].c_str(),
              signing::KeyIdText(key.keyId).c_str());
  return kExitOk;
}

}  // namespace qmpublish
