// qmpublish status ROOT and qmpublish verify ROOT: what a server root holds, and whether a
// launcher can use all of it.
#include <cstdio>
#include <filesystem>

#include "common/base/LaunchLog.h"
#include "common/signing/MinisignKeys.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/RootChecks.h"
#include "tools/qmpublish/ServerRoot.h"
#include "tools/qmpublish/SignedRootCheck.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

const char kStatusName[] = "status";
// The status command runs only the quick checks; see RunStatus.
const char kStatusUsage[] =
    "Usage: qmpublish status ROOT\n"
    "\n"
    "Shows what the server root ROOT holds: the game release the version files name, the\n"
    "install page, the launcher release, every release folder and the patch chain with the size\n"
    "of each step, and whatever is unreachable or inconsistent (exit status 1 then). For the\n"
    "full check of every file and every step use 'qmpublish verify'.\n";

const char kVerifyName[] = "verify";
const char kVerifyUsage[] =
    "Usage: qmpublish verify ROOT [--public-key FILE]\n"
    "\n"
    "Checks the server root ROOT as launchers will use it: the version files name folders that\n"
    "exist; every file a file list names is present with its size and MD5; every package of\n"
    "every install page is present with its size and MD5; every step of the patch chain, applied\n"
    "by the launcher's own engine to a scratch copy of the release before it, gives the release\n"
    "after it byte for byte. With --public-key FILE (minisign's format) also as a launcher built\n"
    "with that key: every area's manifest signature, area and expiry, every file's size and\n"
    "SHA-256, and no file the manifest does not name. Prints every problem and exits with\n"
    "status 1 when there is one.\n";

// Divides by 1024 * 1024, so 1572864 bytes prints "1.5 MiB".
std::string Mib(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
  return text;
}

// publicKeyFile null: the command takes no --public-key.
bool ParseRoot(const char* name, const char* usage, const std::vector<std::string>& args, std::string* root,
               std::string* publicKeyFile, int* exitCode) {
  // Returns false both on failure and on --help, with *exitCode holding what the caller should
  // return; true means root (and publicKeyFile, when asked for) is filled in.
  CommandLine cl;
  std::string error;
  std::vector<OptionSpec> specs;
  // --public-key is accepted only when the caller passes publicKeyFile, so status rejects it.
  if (publicKeyFile) specs.push_back({{"--public-key"}, true});
  if (!cl.Parse(args, specs, &error)) {
    *exitCode = UsageError(name, error);
    return false;
  }
  if (cl.HelpRequested()) {
    std::fputs(usage, stdout);
    *exitCode = kExitOk;
    return false;
  }
  if (cl.Positional().size() != 1) {
    *exitCode = UsageError(name, "expected the server root");
    return false;
  }
  *root = cl.Positional()[0];
  if (publicKeyFile) *publicKeyFile = cl.Value("--public-key");
  while (root->size() > 1 && root->back() == '/') root->pop_back();
  if (!fs::is_directory(*root)) {
    *exitCode = Fail(name, *root + " is not a folder");
    return false;
  }
  return true;
}

// Prints every problem to stdout, then reports the count through Fail; for example two problems
// print "2 problems:" and "2 problems found".
int Report(const char* name, const std::vector<std::string>& problems) {
  if (problems.empty()) return kExitOk;
  std::printf("%zu problem%s:\n", problems.size(), problems.size() == 1 ? "" : "s");
  for (const std::string& problem : problems) std::printf("  %s\n", problem.c_str());
  std::fflush(stdout);
  return Fail(name, std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems") + " found");
}

}  // namespace

// Prints the version files, release folder sizes and the patch chain, then runs only the checks
// marked quick.
int RunStatus(const std::vector<std::string>& args) {
  std::string root;
  int exitCode = kExitOk;
  if (!ParseRoot(kStatusName, kStatusUsage, args, &root, nullptr, &exitCode)) return exitCode;
  const ServerRootState s = ReadServerRoot(root);
  // Empty fields print as "(none)".
  auto or_none = [](const std::string& v) { return v.empty() ? std::string("(none)") : v; };
  std::printf("server root %s\n", root.c_str());
  std::printf("  game release      %s  (GameVersion/version; repair)\n", or_none(s.gameVersion).c_str());
  std::printf("  install page      %s  (InstallVersion/version; new players)\n", or_none(s.installVersion).c_str());
  std::printf("  patch history     %s  (VersionNow of AutoPatch/AutoPatch.ini)\n", or_none(s.historyNow).c_str());
  std::printf("  launcher release  %s  (LauncherVersion/version)\n", or_none(s.launcherVersion).c_str());
  std::printf("releases:\n");
  for (const std::string& v : s.gameReleases) {
    // Each size walks the whole release folder through FolderBytes.
    std::printf("  %-16s %s\n", v.c_str(), Mib(FolderBytes(s.GameDir(v))).c_str());
  }
  std::printf("patch chain:\n");
  if (s.history.empty()) std::printf("  (no step)\n");
  for (const PatchHistoryStep& step : s.history) {
    std::printf("  %s -> %s  %s\n", step.from.c_str(), step.to.c_str(),
                Mib(FolderBytes(s.StepDir(step.from, step.to))).c_str());
  }
  std::vector<std::string> problems;
  for (const RootCheck& check : StandardRootChecks()) {
    if (check.quick) check.run(s, &problems);
  }
  return Report(kStatusName, problems);
}

// Runs every standard check, and the signature check as well when a public key is given, printing
// ok or PROBLEMS per check.
int RunVerify(const std::vector<std::string>& args) {
  std::string root;
  int exitCode = kExitOk;
  std::string publicKeyFile;
  if (!ParseRoot(kVerifyName, kVerifyUsage, args, &root, &publicKeyFile, &exitCode)) return exitCode;
  std::vector<RootCheck> checks = StandardRootChecks();
  if (!publicKeyFile.empty()) {
    std::string keyText, error;
    signing::PublicKey key;
    // The key is read and parsed before any check runs, so a bad key file ends the command before
    // the slow checks start.
    if (!ReadWholeFile(publicKeyFile, &keyText, &error) || !signing::ParsePublicKey(keyText, &key, &error)) {
      return Fail(kVerifyName, publicKeyFile + ": " + error);
    }
    // The signature check goes last; the lambda captures the parsed key by value, so it does not
    // depend on this block's local.
    checks.push_back({"signatures", false, [key](const ServerRootState& state, std::vector<std::string>* problems) {
                        CheckSignedRoot(state.root, key, problems);
                      }});
  }
  // Silences the patch engine's run log, which the step checks would otherwise echo among this
  // command's lines.
  SetLaunchLogEcho([](const char*) {});  // the engine's run log is not this command's output
  const ServerRootState s = ReadServerRoot(root);
  std::vector<std::string> problems;
  for (const RootCheck& check : checks) {
    // The count before each check tells whether that check added problems.
    const size_t before = problems.size();
    check.run(s, &problems);
    std::printf("%-20s %s\n", check.name, problems.size() == before ? "ok" : "PROBLEMS");
    // Flushes after each check so progress shows while long checks run.
    std::fflush(stdout);
  }
  if (problems.empty()) std::printf("verify %s: everything a launcher reads is in order\n", root.c_str());
  return Report(kVerifyName, problems);
}

}  // namespace qmpublish
