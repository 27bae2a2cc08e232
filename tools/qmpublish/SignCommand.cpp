// qmpublish sign ROOT: signs every area of an existing server root.
#include <cstdio>
#include <filesystem>

#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/RootSigning.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// Passed to UsageError and Fail, which prefix their messages with it.
const char kName[] = "sign";
const char kUsage[] =
    "Usage: qmpublish sign ROOT --sign-key FILE [--sign-key-password-file FILE] [--expires 30d]\n"
    "       [--sequence N]\n"
    "\n"
    "Signs the server root ROOT as it stands: each of LauncherVersion, GameVersion,\n"
    "InstallVersion and AutoPatch gets release.manifest (every file of the area with its size\n"
    "and SHA-256, the release, a sequence one above the previous one, the expiry) and its\n"
    "minisign signature release.manifest.minisig. The key may also come from QM_SIGN_KEY_FILE.\n"
    "--expires makes launchers refuse the release after that time (d, h, m or s).\n"
    "--sequence N signs with at least sequence N: launchers refuse a sequence below the highest\n"
    "they accepted, so a root rebuilt without its old manifests needs one above the old ones.\n";

}  // namespace

// Steps run in order: parse, help, exactly one root, then the key settings. A root that is not a
// folder is refused before SignRoot is called.
int RunSign(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  if (!cl.Parse(args, SignOptionSpecs(), &error)) return UsageError(kName, error);
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() != 1) return UsageError(kName, "expected exactly one server root");
  SignSettings settings;
  bool usage = false;
  // The usage flag decides the kind of failure: wrong options are usage errors, while an
  // unreadable key file or wrong password goes through Fail.
  if (!ReadSignSettings(cl, &settings, &error, &usage)) return usage ? UsageError(kName, error) : Fail(kName, error);
  // Without a key this command has nothing to do, so unlike the other publishing commands a
  // missing key is refused here.
  if (!settings.sign) return UsageError(kName, "no key: give --sign-key FILE or set QM_SIGN_KEY_FILE");
  if (!std::filesystem::is_directory(cl.Positional()[0])) return Fail(kName, cl.Positional()[0] + " is not a folder");
  if (!SignRoot(cl.Positional()[0], settings, &error)) return Fail(kName, error);
  return kExitOk;
}

}  // namespace qmpublish
