// qmpublish release CLIENT_DIR --version V --root ROOT and qmpublish launcher DIR --version V
// --root ROOT: publish a whole release into a server root in one step.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "patch/PatchStepBuilder.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/FolderWalk.h"
#include "tools/qmpublish/GameInfoText.h"
#include "tools/qmpublish/PublishOptionsArgs.h"
#include "tools/qmpublish/RootSigning.h"
#include "tools/qmpublish/SignKeyOptions.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

const char kReleaseName[] = "release";
const char kReleaseUsage[] =
    "Usage: qmpublish release CLIENT_DIR --version V --root ROOT [--package-size MiB]\n"
    "       [--sign-key FILE [--sign-key-password-file FILE] [--expires 30d]]\n"
    "\n"
    "Publishes game release V into the server root ROOT (the folder the launcher's update server\n"
    "base names, e.g. <web root>/GH/PCOB). CLIENT_DIR is the content of the game root: the\n"
    "client folder and whatever stands beside it. The tool writes the release's enciphered game\n"
    "information file itself (a GameInfo.ini at the top of CLIENT_DIR is ignored) and lists every\n"
    "other file in it:\n"
    "\n"
    "  ROOT/GameVersion/Game_V/...          every file of the release and its GameInfo.ini (repair)\n"
    "  ROOT/InstallVersion/InstallPage_V/   the install page (zip packages and intallinfo_V.ini)\n"
    "  ROOT/AutoPatch/AutoPatch_A_V/        a patch step from the newest earlier release A kept in\n"
    "                                       ROOT (when there is one)\n"
    "  ROOT/AutoPatch/AutoPatch.ini         the patch history, with the step added and\n"
    "                                       VersionNow=V\n"
    "  ROOT/GameVersion/version, ROOT/InstallVersion/version   V (written last)\n"
    "\n"
    "The first release has no patch step; its history holds one empty step section, so that a\n"
    "client of that version is told it is current.\n"
    "\n"
    "With --sign-key (or QM_SIGN_KEY_FILE) the areas GameVersion, InstallVersion and AutoPatch\n"
    "are signed afterwards, as 'qmpublish sign' does.\n";

const char kLauncherName[] = "launcher";
const char kLauncherUsage[] =
    "Usage: qmpublish launcher DIR --version V --root ROOT\n"
    "       [--sign-key FILE [--sign-key-password-file FILE] [--expires 30d]]\n"
    "\n"
    "Publishes launcher release V (the files of DIR, as they stand in the launcher folder) into\n"
    "the server root ROOT:\n"
    "\n"
    "  ROOT/LauncherVersion/Launcher_V/...  every file of DIR and the enciphered GameInfo.ini\n"
    "                                       listing them (a GameInfo.ini in DIR is ignored)\n"
    "  ROOT/LauncherVersion/version         V (written last)\n"
    "\n"
    "With --sign-key (or QM_SIGN_KEY_FILE) the area LauncherVersion is signed afterwards.\n";

struct PatchHistoryStep {
  std::string from, to;
};

std::string ReadVersionFileText(const std::string& osPath) {
  std::string bytes, error;
  if (!ReadWholeFile(osPath, &bytes, &error)) return std::string();
  std::string version;
  for (char c : bytes) {
    if (c == '\0') break;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') version += c;
  }
  return version;
}

// Copies every file of from (but the top-level GameInfo.ini) into to, which must not exist yet.
bool CopyRelease(const std::string& from, const std::string& to, std::string* error) {
  std::vector<WalkedFile> files;
  if (!WalkFolder(from, &files, error)) return false;
  for (const WalkedFile& file : files) {
    if (file.relativePath == "GameInfo.ini") continue;
    std::string relative = platform::Cp936ToUtf8(file.relativePath);
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    fs::path target = fs::path(to) / relative;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (!platform::CopyFile(file.systemPath, SystemPathOf(target.string()), true)) {
      *error = "cannot copy " + platform::Cp936ToUtf8(file.systemPath) + " to " + target.string();
      return false;
    }
  }
  return true;
}

// Copies the files and writes the enciphered game information file naming them.
bool PublishListedFolder(const std::string& from, const std::string& to, const std::string& version,
                         std::string* error) {
  if (fs::exists(to)) {
    *error = to + " exists already: version " + platform::Cp936ToUtf8(version) + " was published before";
    return false;
  }
  if (!CopyRelease(from, to, error)) return false;
  std::string text, enciphered;
  if (!BuildGameInfoText(to, version, std::string(), &text, error)) return false;
  if (!EncipherGameInfo(text, &enciphered, error)) return false;
  return WriteNewFile(to + "/GameInfo.ini", enciphered, error);
}

std::vector<PatchHistoryStep> ReadHistory(const std::string& osPath) {
  std::vector<PatchHistoryStep> steps;
  const std::string path = SystemPathOf(osPath);
  int count = platform::GetProfileInt("PatchHistory", "PatchNum", 0, path);
  for (int n = 0; n < count; ++n) {
    std::string section = "Patch_" + std::to_string(n);
    PatchHistoryStep step{platform::GetProfileString(section, "VersionFrom", "", path, 260),
                          platform::GetProfileString(section, "VersionTo", "", path, 260)};
    if (!step.from.empty() && !step.to.empty()) steps.push_back(step);
  }
  return steps;
}

bool WriteHistory(const std::string& osPath, const std::vector<PatchHistoryStep>& steps, const std::string& now,
                  std::string* error) {
  std::string text = "[PatchHistory]\r\nPatchNum=" + std::to_string(steps.empty() ? 1 : steps.size()) +
                     "\r\nVersionNow=" + now + "\r\n";
  if (steps.empty()) text += "; no patch step yet\r\n[Patch_0]\r\nVersionFrom=\r\nVersionTo=\r\n";
  for (size_t n = 0; n < steps.size(); ++n) {
    text +=
        "[Patch_" + std::to_string(n) + "]\r\nVersionFrom=" + steps[n].from + "\r\nVersionTo=" + steps[n].to + "\r\n";
  }
  return WriteNewFile(osPath, text, error);
}

bool ParseCommon(const char* name, const char* usage, const std::vector<std::string>& args, bool withOptions,
                 CommandLine* cl, std::string* version, PublishOptions* options, SignSettings* sign, int* exitCode) {
  std::string error;
  std::vector<OptionSpec> specs = withOptions ? PublishOptionSpecs() : std::vector<OptionSpec>();
  for (const OptionSpec& spec : SignOptionSpecs()) specs.push_back(spec);
  specs.push_back({{"--version"}, true});
  specs.push_back({{"--root"}, true});
  if (!cl->Parse(args, specs, &error)) {
    *exitCode = UsageError(name, error);
    return false;
  }
  if (cl->HelpRequested()) {
    std::fputs(usage, stdout);
    *exitCode = kExitOk;
    return false;
  }
  if (cl->Positional().size() != 1) {
    *exitCode = UsageError(name, "expected exactly one folder");
    return false;
  }
  if (!cl->Has("--version") || !cl->Has("--root")) {
    *exitCode = UsageError(name, "--version and --root are required");
    return false;
  }
  if (withOptions && !ReadPublishOptions(*cl, options, &error)) {
    *exitCode = UsageError(name, error);
    return false;
  }
  // The key is read (and its password asked) before anything is written.
  bool badOption = false;
  if (!ReadSignSettings(*cl, sign, &error, &badOption)) {
    *exitCode = badOption ? UsageError(name, error) : Fail(name, error);
    return false;
  }
  if (!CheckVersionText(cl->Value("--version"), version, &error)) {
    *exitCode = Fail(name, error);
    return false;
  }
  if (!fs::is_directory(cl->Positional()[0])) {
    *exitCode = Fail(name, cl->Positional()[0] + " is not a folder");
    return false;
  }
  return true;
}

}  // namespace

int RunRelease(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string version, error;
  PublishOptions options;
  SignSettings sign;
  int exitCode = kExitOk;
  if (!ParseCommon(kReleaseName, kReleaseUsage, args, true, &cl, &version, &options, &sign, &exitCode)) {
    return exitCode;
  }
  const std::string root = cl.Value("--root");
  const std::string utf8Version = platform::Cp936ToUtf8(version);
  const std::string previous = platform::Utf8ToCp936(ReadVersionFileText(root + "/GameVersion/version"));
  if (previous == version) return Fail(kReleaseName, "version " + utf8Version + " is already the newest release");

  const std::string gameDir = root + "/GameVersion/Game_" + utf8Version;
  if (!PublishListedFolder(cl.Positional()[0], gameDir, version, &error)) return Fail(kReleaseName, error);

  int packages = 0;
  if (!BuildInstallPage(SystemPathOf(gameDir), version, SystemPathOf(root + "/InstallVersion"), options, &packages,
                        &error)) {
    return Fail(kReleaseName, platform::Cp936ToUtf8(error));
  }

  std::vector<PatchHistoryStep> history = ReadHistory(root + "/AutoPatch/AutoPatch.ini");
  const std::string previousDir = root + "/GameVersion/Game_" + platform::Cp936ToUtf8(previous);
  if (!previous.empty() && fs::is_directory(previousDir)) {
    const std::string stepDir = root + "/AutoPatch/AutoPatch_" + platform::Cp936ToUtf8(previous) + "_" + utf8Version;
    WarnWhenDeltaToolMissing(kReleaseName);
    PatchStepSummary summary;
    if (!BuildPatchStep(SystemPathOf(previousDir), SystemPathOf(gameDir), previous, version, SystemPathOf(stepDir),
                        options, &summary, &error)) {
      return Fail(kReleaseName, platform::Cp936ToUtf8(error));
    }
    history.push_back({previous, version});
    std::printf("patch step %s -> %s: %d new, %d by delta, %d whole, %d deleted, %d packages\n",
                platform::Cp936ToUtf8(previous).c_str(), utf8Version.c_str(), summary.newFiles, summary.deltaFiles,
                summary.wholeFiles, summary.deletedFiles, summary.packages);
  }
  std::error_code ec;
  fs::create_directories(root + "/AutoPatch", ec);
  if (!WriteHistory(root + "/AutoPatch/AutoPatch.ini", history, version, &error)) return Fail(kReleaseName, error);
  // The version files go last: a launcher sees the release only once everything is in place.
  if (!WriteNewFile(root + "/InstallVersion/version", version + "\r\n", &error) ||
      !WriteNewFile(root + "/GameVersion/version", version + "\r\n", &error)) {
    return Fail(kReleaseName, error);
  }
  std::printf("release %s: install page of %d packages\n", utf8Version.c_str(), packages);
  if (sign.sign) {
    for (const char* area : {"GameVersion", "InstallVersion", "AutoPatch"}) {
      if (!SignArea(root, area, sign, &error)) return Fail(kReleaseName, error);
    }
  }
  return kExitOk;
}

int RunLauncherRelease(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string version, error;
  PublishOptions options;
  SignSettings sign;
  int exitCode = kExitOk;
  if (!ParseCommon(kLauncherName, kLauncherUsage, args, false, &cl, &version, &options, &sign, &exitCode)) {
    return exitCode;
  }
  const std::string root = cl.Value("--root");
  const std::string utf8Version = platform::Cp936ToUtf8(version);
  if (!PublishListedFolder(cl.Positional()[0], root + "/LauncherVersion/Launcher_" + utf8Version, version, &error)) {
    return Fail(kLauncherName, error);
  }
  if (!WriteNewFile(root + "/LauncherVersion/version", version + "\r\n", &error)) return Fail(kLauncherName, error);
  std::printf("launcher release %s\n", utf8Version.c_str());
  if (sign.sign && !SignArea(root, "LauncherVersion", sign, &error)) return Fail(kLauncherName, error);
  return kExitOk;
}

}  // namespace qmpublish
