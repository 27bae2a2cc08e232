// qmpublish release CLIENT_DIR --version V --root ROOT and qmpublish launcher DIR --version V
// --root ROOT: publish a whole release into a server root in one step.
//
// A release is put together in a staging folder inside the root, which no launcher reads, and
// moved into place at the end: the release folders first, then the patch history, then the
// version files. A publish stopped at any point leaves the root as launchers knew it (or, past
// the history, with the release visible to patching launchers and everything it needs in
// place); the same command run again removes what the stopped one left and publishes anew.
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "patch/PatchStepBuilder.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tools/console/ProgressLine.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/FolderWalk.h"
#include "tools/qmpublish/GameInfoText.h"
#include "tools/qmpublish/PublishOptionsArgs.h"
#include "tools/qmpublish/RootSigning.h"
#include "tools/qmpublish/ServerRoot.h"
#include "tools/qmpublish/SignKeyOptions.h"
#include "tools/qmpublish/SourceCheck.h"
#include "tools/qmpublish/ToolSupport.h"
#include "tools/qmpublish/VersionOrder.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

// Name and help of "qmpublish release"; ParseCommon receives both and prints the help itself.
const char kReleaseName[] = "release";
const char kReleaseUsage[] =
    "Usage: qmpublish release CLIENT_DIR --version V --root ROOT [--init] [--allow-older]\n"
    "                 [--allow-empty] [--dry-run] [--package-size MiB]\n"
    "                 [--sign-key FILE [--sign-key-password-file FILE] [--expires 30d]]\n"
    "\n"
    "Publishes game release V into the server root ROOT (the folder the launcher's update server\n"
    "base names, e.g. <web root>/GH/PCOB). CLIENT_DIR is the content of the game root: the\n"
    "client folder and whatever stands beside it. The tool writes the release's enciphered game\n"
    "information file itself (a GameInfo.ini at the top of CLIENT_DIR is ignored) and lists every\n"
    "other file in it:\n"
    "\n"
    "  ROOT/GameVersion/Game_V/...          every file of the release and its GameInfo.ini (repair)\n"
    "  ROOT/InstallVersion/InstallPage_V/   the install page (zip packages and intallinfo_V.ini)\n"
    "  ROOT/AutoPatch/AutoPatch_A_V/        a patch step from the newest release A (when there\n"
    "                                       is one)\n"
    "  ROOT/AutoPatch/AutoPatch.ini         the patch history, with the step added and\n"
    "                                       VersionNow=V\n"
    "  ROOT/GameVersion/version, ROOT/InstallVersion/version   V (written last)\n"
    "\n"
    "Everything is written into ROOT/.qmpublish-staging first and moved into place at the end,\n"
    "so an interrupted release leaves nothing a launcher reads; run the same command again.\n"
    "The first release has no patch step; its history holds one empty step section, so that a\n"
    "client of that version is told it is current.\n"
    "\n"
    "  --version V     letters, digits and . - + ~ (printable ASCII without blanks or separators)\n"
    "  --root ROOT     the server root; it must exist unless --init is given\n"
    "  --init          create ROOT when it does not exist (the first release)\n"
    "  --allow-older   publish V although it is not newer than the newest release: players on\n"
    "                  the newest release are patched to V\n"
    "  --allow-empty   publish V although its files are those of the newest release\n"
    "  --dry-run       check everything and print what would be written; write nothing\n"
    "\n"
    "With --sign-key (or QM_SIGN_KEY_FILE) the areas GameVersion, InstallVersion and AutoPatch\n"
    "are signed afterwards, as 'qmpublish sign' does.\n";

// Name and help of "qmpublish launcher", parsed by the same ParseCommon without the package and
// --allow options.
const char kLauncherName[] = "launcher";
const char kLauncherUsage[] =
    "Usage: qmpublish launcher DIR --version V --root ROOT [--init] [--dry-run]\n"
    "       [--sign-key FILE [--sign-key-password-file FILE] [--expires 30d]]\n"
    "\n"
    "Publishes launcher release V (the files of DIR, as they stand in the launcher folder) into\n"
    "the server root ROOT:\n"
    "\n"
    "  ROOT/LauncherVersion/Launcher_V/...  every file of DIR and the enciphered GameInfo.ini\n"
    "                                       listing them (a GameInfo.ini in DIR is ignored)\n"
    "  ROOT/LauncherVersion/version         V (written last)\n"
    "\n"
    "As with 'release', the files are put together in ROOT/.qmpublish-staging and moved into\n"
    "place at the end; ROOT must exist unless --init is given.\n"
    "\n"
    "With --sign-key (or QM_SIGN_KEY_FILE) the area LauncherVersion is signed afterwards.\n";

// A copy totalling 1 GiB (1,073,741,824 bytes) or more sets the flag that StderrProgressLine gets
// for long work.
constexpr int64_t kLongCopyBytes = int64_t{1} << 30;

// Copies every file of from (but the top-level GameInfo.ini) into to, which must not exist yet,
// with a progress line on stderr.
bool CopyRelease(const std::string& from, const std::string& to, std::string* error) {
  // Sizes are summed before copying so the progress line can show a fraction. index counts every
  // walked file, GameInfo.ini included, so positions read against files.size().
  std::vector<WalkedFile> files;
  if (!WalkFolder(from, &files, error)) return false;
  int64_t total = 0, done = 0;
  for (const WalkedFile& file : files) total += platform::FileSize(file.systemPath);
  console::ProgressLine progress = StderrProgressLine(total >= kLongCopyBytes);
  int index = 0;
  for (const WalkedFile& file : files) {
    ++index;
    // Only the top-level file matches; a deeper one has a relative path such as
    // "Data\\GameInfo.ini" and is copied.
    if (file.relativePath == "GameInfo.ini") continue;
    // The walked name becomes UTF-8 with "/" separators to build the target path, which
    // SystemPathOf turns back into a system path.
    std::string relative = platform::Cp936ToUtf8(file.relativePath);
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    fs::path target = fs::path(to) / relative;
    std::error_code ec;
    // Each file's parent folder is made on demand; an error here shows up as a failed copy.
    fs::create_directories(target.parent_path(), ec);
    if (!platform::CopyFile(file.systemPath, SystemPathOf(target.string()), true)) {
      // The line is cleared first so the error message does not land on it.
      progress.Clear();
      *error = "cannot copy " + platform::Cp936ToUtf8(file.systemPath) + " to " + target.string();
      return false;
    }
    done += platform::FileSize(file.systemPath);
    // An empty total counts as complete.
    progress.Update({total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1, done, total, "copying",
                     "file " + std::to_string(index) + "/" + std::to_string(files.size())});
  }
  progress.Clear();
  return true;
}

// Copies the files and writes the enciphered game information file naming them.
bool PublishListedFolder(const std::string& from, const std::string& to, const std::string& version,
                         std::string* error) {
  if (!CopyRelease(from, to, error)) return false;
  std::string text, enciphered;
  // The copy is listed rather than the source, so the list describes what was written.
  // GameInfo.ini is written only afterwards and so never lists itself.
  if (!BuildGameInfoText(to, version, std::string(), &text, error)) return false;
  if (!EncipherGameInfo(text, &enciphered, error)) return false;
  return WriteNewFile(to + "/GameInfo.ini", enciphered, error);
}

// The files of a folder but its top-level GameInfo.ini: relative path -> (size, MD5 on demand).
std::map<std::string, int64_t> SizesOf(const std::string& folder) {
  // Keys are the code page 936 relative paths. A folder that cannot be walked yields an empty map.
  std::map<std::string, int64_t> sizes;
  std::vector<WalkedFile> files;
  std::string error;
  if (!WalkFolder(folder, &files, &error)) return sizes;
  for (const WalkedFile& file : files) {
    if (file.relativePath != "GameInfo.ini") sizes[file.relativePath] = platform::FileSize(file.systemPath);
  }
  return sizes;
}

// True when both folders hold the same files with the same content.
bool SameFiles(const std::string& a, const std::string& b) {
  const std::map<std::string, int64_t> left = SizesOf(a), right = SizesOf(b);
  // Names and sizes are compared first, cheaply, and MD5s are read only when they agree. An empty
  // map counts as different, so two unreadable folders never pass as the same.
  if (left != right || left.empty()) return false;
  for (const auto& entry : left) {
    std::string md5a, md5b;
    std::string relative = platform::Cp936ToUtf8(entry.first);
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    // A file that cannot be read also counts as a difference.
    if (!RvChecksum_MD5::Instance()->MakeFileHex(SystemPathOf(a + "/" + relative), md5a) ||
        !RvChecksum_MD5::Instance()->MakeFileHex(SystemPathOf(b + "/" + relative), md5b) || md5a != md5b) {
      return false;
    }
  }
  return true;
}

// A rename, so each folder appears under its final name in one step. The parent is made first for
// a root that lacks it.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(to).parent_path(), ec);
  fs::rename(from, to, ec);
  if (ec) *error = "cannot move " + from + " to " + to + ": " + ec.message();
  return !ec;
}

// Everything ParseCommon settles for both commands. cl is kept so later code can ask for flags
// such as --allow-older and --allow-empty.
struct Arguments {
  CommandLine cl;
  std::string source, root, version;
  bool dryRun = false;
  PublishOptions options;
  SignSettings sign;
};

// Returns true only when the command should go on. False with *exitCode set covers both errors and
// --help, whose exit code is kExitOk. forGame adds the package options and the --allow flags.
bool ParseCommon(const char* name, const char* usage, const std::vector<std::string>& args, bool forGame, Arguments* a,
                 int* exitCode) {
  std::string error;
  std::vector<OptionSpec> specs = forGame ? PublishOptionSpecs() : std::vector<OptionSpec>();
  specs.push_back({{"--version"}, true});
  specs.push_back({{"--root"}, true});
  specs.push_back({{"--init"}, false});
  specs.push_back({{"--dry-run"}, false});
  // Both commands accept the signing options.
  for (const OptionSpec& spec : SignOptionSpecs()) specs.push_back(spec);
  if (forGame) {
    specs.push_back({{"--allow-older"}, false});
    specs.push_back({{"--allow-empty"}, false});
  }
  if (!a->cl.Parse(args, specs, &error)) {
    *exitCode = UsageError(name, error);
    return false;
  }
  if (a->cl.HelpRequested()) {
    std::fputs(usage, stdout);
    *exitCode = kExitOk;
    return false;
  }
  if (a->cl.Positional().size() != 1) {
    *exitCode = UsageError(name, "expected exactly one folder");
    return false;
  }
  if (!a->cl.Has("--version") || !a->cl.Has("--root")) {
    *exitCode = UsageError(name, "--version and --root are required");
    return false;
  }
  if (forGame && !ReadPublishOptions(a->cl, &a->options, &error)) {
    *exitCode = UsageError(name, error);
    return false;
  }
  // The key is read (and its password asked) before anything is written.
  bool badOption = false;
  // badOption separates a misused option, which is a usage error, from a key that cannot be read,
  // which is a failure.
  if (!ReadSignSettings(a->cl, &a->sign, &error, &badOption)) {
    *exitCode = badOption ? UsageError(name, error) : Fail(name, error);
    return false;
  }
  if (!CheckVersionText(a->cl.Value("--version"), &a->version, &error)) {
    *exitCode = Fail(name, "--version: " + error);
    return false;
  }
  a->source = a->cl.Positional()[0];
  // root then loses trailing "/" so that paths joined with "/" below carry a single slash; a lone
  // "/" is kept.
  a->root = a->cl.Value("--root");
  a->dryRun = a->cl.Has("--dry-run");
  while (a->root.size() > 1 && a->root.back() == '/') a->root.pop_back();
  std::error_code ec;
  if (!fs::is_directory(a->source, ec)) {
    *exitCode = Fail(name, "the folder to publish, " + a->source + ", is not a folder");
    return false;
  }
  if (!fs::is_directory(a->root, ec)) {
    if (fs::exists(a->root, ec)) {
      *exitCode = Fail(name, "--root " + a->root + " is not a folder");
      return false;
    }
    if (!a->cl.Has("--init")) {
      *exitCode = Fail(name, "--root " + a->root +
                                 " does not exist; check the path, or add --init to start a new server root there");
      return false;
    }
    // A dry run creates nothing, not even the root.
    if (!a->dryRun && !fs::create_directories(a->root, ec)) {
      *exitCode = Fail(name, "cannot create --root " + a->root + ": " + ec.message());
      return false;
    }
  }
  SourceSummary summary;
  // Every problem is gathered and reported at once, for example "2 names in DIR cannot be
  // published:" followed by one line each.
  std::vector<std::string> problems = CheckSourceFolder(a->source, &summary);
  if (!problems.empty()) {
    std::string text = std::to_string(problems.size()) + " name" + (problems.size() == 1 ? "" : "s") + " in " +
                       a->source + " cannot be published:";
    for (const std::string& problem : problems) text += "\n  " + problem;
    *exitCode = Fail(name, text);
    return false;
  }
  if (summary.files == 0) {
    *exitCode = Fail(name, "the folder to publish, " + a->source + ", holds no files");
    return false;
  }
  return true;
}

// Starts a staging folder afresh: what a stopped publish left there is removed first.
bool FreshStaging(const std::string& root, std::string* staging, std::string* error) {
  *staging = root + "/" + kStagingFolder;
  // remove_all on a missing folder is not an error, so a clean root passes. create_directories
  // must then report that it made the folder.
  std::error_code ec;
  fs::remove_all(*staging, ec);
  if (ec || !fs::create_directories(*staging, ec)) {
    *error = "cannot make the staging folder " + *staging + ": " + ec.message();
    return false;
  }
  return true;
}

// Removes the folders of version that a stopped publish moved into place before it could make
// the release known (no version file and no history names it).
void RemoveUnnamedLeftovers(const ServerRootState& state, const std::string& version) {
  // RunRelease calls this only after its checks on previous, historyNow and Names have let the
  // publish go on. It collects the game and install page folders plus every AutoPatch folder
  // ending in "_" + version, so for "1.1" the folder "AutoPatch_1.0_1.1" matches. A missing
  // AutoPatch folder gives an empty iteration through ec.
  std::error_code ec;
  std::vector<std::string> leftovers = {state.GameDir(version), state.InstallPageDir(version)};
  for (const fs::directory_entry& entry : fs::directory_iterator(state.root + "/AutoPatch", ec)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = "_" + version;
    if (name.rfind("AutoPatch_", 0) == 0 && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      leftovers.push_back(entry.path().string());
    }
  }
  for (const std::string& folder : leftovers) {
    if (fs::exists(folder, ec)) {
      std::printf("removing %s, left by an interrupted publish of %s\n", folder.c_str(), version.c_str());
      fs::remove_all(folder, ec);
    }
  }
}

// Writes InstallVersion first, then GameVersion, each holding V followed by CR LF. The && stops at
// the first failed write.
bool WriteVersionFiles(const std::string& root, const std::string& version, std::string* error) {
  return WriteNewFile(root + "/InstallVersion/version", version + "\r\n", error) &&
         WriteNewFile(root + "/GameVersion/version", version + "\r\n", error);
}

// Signing comes after the release is in place (a manifest names the files as served); the same
// command run again after an interruption signs what it finds, so a finished release is always
// signed in the end.
bool SignGameAreas(const Arguments& a, std::string* error) {
  // Without signing settings this succeeds at once; otherwise it signs the three areas in turn and
  // stops at the first failure.
  if (!a.sign.sign) return true;
  for (const char* area : {"GameVersion", "InstallVersion", "AutoPatch"}) {
    if (!SignArea(a.root, area, a.sign, error)) return false;
  }
  return true;
}

// Succeeds at once without signing settings; otherwise it signs only LauncherVersion.
bool SignLauncherArea(const Arguments& a, std::string* error) {
  return !a.sign.sign || SignArea(a.root, "LauncherVersion", a.sign, error);
}

}  // namespace

// Decides among four cases before writing anything: the same version again, an interrupted publish
// to finish, a version used before, or a new release. Only the last case builds anything.
int RunRelease(const std::vector<std::string>& args) {
  Arguments a;
  int exitCode = kExitOk;
  if (!ParseCommon(kReleaseName, kReleaseUsage, args, true, &a, &exitCode)) return exitCode;
  const std::string& version = a.version;
  ServerRootState state = ReadServerRoot(a.root);
  // Empty for a root without a game release, which turns off both the patch step and the age check
  // below.
  const std::string previous = state.gameVersion;
  std::string error;

  // Republishing is accepted only when the published folder holds the same files, and then only
  // signing is repeated.
  if (previous == version) {
    // The same command run again after it got through (or was stopped at its very end).
    if (fs::is_directory(state.GameDir(version)) && SameFiles(a.source, state.GameDir(version))) {
      std::printf("release %s is published already with these files; nothing to do\n", version.c_str());
      return SignGameAreas(a, &error) ? kExitOk : Fail(kReleaseName, error);
    }
    return Fail(kReleaseName, "version " + version + " is already the newest release in " + a.root +
                                  ", with other files; publish under a new version");
  }
  // A publish stopped after the history but before the version files: only they are missing.
  if (state.historyNow == version && fs::is_directory(state.GameDir(version)) &&
      fs::is_directory(state.InstallPageDir(version))) {
    if (a.dryRun) {
      std::printf("would complete the interrupted publish of %s: write the version files\n", version.c_str());
      return kExitOk;
    }
    // Writes just the version files and clears any staging folder left behind.
    if (!WriteVersionFiles(a.root, version, &error)) return Fail(kReleaseName, error);
    std::error_code ec;
    fs::remove_all(a.root + "/" + kStagingFolder, ec);
    std::printf("release %s: completed an interrupted publish (the version files were missing)\n", version.c_str());
    return SignGameAreas(a, &error) ? kExitOk : Fail(kReleaseName, error);
  }
  if (state.Names(version)) {
    return Fail(kReleaseName, "version " + version + " was published before in " + a.root +
                                  " (the patch history names it); publish under a new version");
  }
  // Equal versions were handled above, so this case is strictly older.
  if (!previous.empty() && CompareVersions(version, previous) < 0) {
    if (!a.cl.Has("--allow-older")) {
      return Fail(kReleaseName, "version " + version + " is older than the newest release " + previous +
                                    ": players on " + previous + " would be patched back to " + version +
                                    " and new players would install " + version + "; add --allow-older to do that");
    }
    std::printf("note: players on %s will be patched back to %s, and new players install %s\n", previous.c_str(),
                version.c_str(), version.c_str());
  }
  const std::string previousDir = state.GameDir(previous);
  // A step needs the previous release's files. Without that folder the release goes out with no
  // step, and the history is not extended.
  const bool withStep = !previous.empty() && fs::is_directory(previousDir);
  // Compared only when there is a step.
  if (withStep && SameFiles(a.source, previousDir) && !a.cl.Has("--allow-empty")) {
    return Fail(kReleaseName, "nothing changed since " + previous + ": " + a.source + " holds the files of release " +
                                  previous + "; add --allow-empty to publish " + version + " anyway");
  }

  if (a.dryRun) {
    SourceSummary summary;
    // Run again only for the counts in the summary; problems were already rejected during parsing.
    CheckSourceFolder(a.source, &summary);
    std::printf("would write, for release %s from %s (%d files, %.1f MiB):\n", version.c_str(), a.source.c_str(),
                summary.files, static_cast<double>(summary.bytes) / 1048576.0);
    std::printf("  %s/  the files and their GameInfo.ini\n", state.GameDir(version).c_str());
    std::printf("  %s/  the install page\n", state.InstallPageDir(version).c_str());
    if (withStep)
      std::printf("  %s/  the patch step from %s\n", state.StepDir(previous, version).c_str(), previous.c_str());
    std::printf("  %s  the patch history, VersionNow=%s\n", state.HistoryPath().c_str(), version.c_str());
    std::printf("  %s/GameVersion/version, %s/InstallVersion/version  %s\n", a.root.c_str(), a.root.c_str(),
                version.c_str());
    return kExitOk;
  }

  // Placed after the dry-run return, so a dry run removes nothing.
  RemoveUnnamedLeftovers(state, version);
  std::string staging;
  if (!FreshStaging(a.root, &staging, &error)) return Fail(kReleaseName, error);
  const std::string stagedGame = staging + "/Game_" + version;
  // BuildInstallPage lays out an InstallVersion folder here, but only its InstallPage_V folder is
  // moved into place. The staged version file therefore goes away with the staging folder, and the
  // real one is written last.
  const std::string stagedInstall = staging + "/InstallVersion";
  // Named even for a first release, where it stays unused.
  const std::string stagedStep = staging + "/AutoPatch_" + previous + "_" + version;
  // The staged copy, with its new GameInfo.ini, is the source for both the install page and the
  // patch step, so the two describe the same files.
  if (!PublishListedFolder(a.source, stagedGame, version, &error)) return Fail(kReleaseName, error);
  int packages = 0;
  if (!BuildInstallPage(SystemPathOf(stagedGame), version, SystemPathOf(stagedInstall), a.options, &packages, &error)) {
    return Fail(kReleaseName, platform::Cp936ToUtf8(error));
  }
  std::vector<PatchHistoryStep> history = state.history;
  if (withStep) {
    WarnWhenDeltaToolMissing(kReleaseName);
    PatchStepSummary summary;
    // The step runs from the published previous folder to the staged copy, whose fresh
    // GameInfo.ini names version.
    if (!BuildPatchStep(SystemPathOf(previousDir), SystemPathOf(stagedGame), previous, version,
                        SystemPathOf(stagedStep), a.options, &summary, &error)) {
      return Fail(kReleaseName, platform::Cp936ToUtf8(error));
    }
    // The history grows only with a step; a first release keeps it as it was read.
    history.push_back({previous, version});
    std::printf("patch step %s -> %s: %d new, %d by delta, %d whole, %d deleted, %d packages\n", previous.c_str(),
                version.c_str(), summary.newFiles, summary.deltaFiles, summary.wholeFiles, summary.deletedFiles,
                summary.packages);
  }

  // Into place: the folders no launcher knows yet, then the history, then the version files.
  if (!MoveIntoPlace(stagedGame, state.GameDir(version), &error) ||
      !MoveIntoPlace(stagedInstall + "/InstallPage_" + version, state.InstallPageDir(version), &error) ||
      (withStep && !MoveIntoPlace(stagedStep, state.StepDir(previous, version), &error))) {
    return Fail(kReleaseName, error);
  }
  std::error_code ec;
  fs::remove_all(staging, ec);  // before the release becomes known, so that none is left behind it
  // A first release may have no AutoPatch folder yet.
  fs::create_directories(a.root + "/AutoPatch", ec);
  // The history is written only after every folder it names is in place.
  if (!WriteNewFile(state.HistoryPath(), HistoryText(history, version), &error)) return Fail(kReleaseName, error);
  if (!WriteVersionFiles(a.root, version, &error)) return Fail(kReleaseName, error);
  std::printf("release %s: install page of %d packages\n", version.c_str(), packages);
  // Signing comes last, after the version files.
  return SignGameAreas(a, &error) ? kExitOk : Fail(kReleaseName, error);
}

// Works like RunRelease without a history or patch step. The same version with the same files only
// signs again, and a leftover folder of this version is replaced.
int RunLauncherRelease(const std::vector<std::string>& args) {
  Arguments a;
  int exitCode = kExitOk;
  if (!ParseCommon(kLauncherName, kLauncherUsage, args, false, &a, &exitCode)) return exitCode;
  const ServerRootState state = ReadServerRoot(a.root);
  const std::string target = a.root + "/LauncherVersion/Launcher_" + a.version;
  std::string staging, error;
  if (state.launcherVersion == a.version) {
    if (fs::is_directory(target) && SameFiles(a.source, target)) {
      std::printf("launcher release %s is published already with these files; nothing to do\n", a.version.c_str());
      return SignLauncherArea(a, &error) ? kExitOk : Fail(kLauncherName, error);
    }
    return Fail(kLauncherName, "launcher version " + a.version +
                                   " is already the newest launcher release, with other files; publish under a new "
                                   "version");
  }
  if (a.dryRun) {
    std::printf("would write %s/ and %s/LauncherVersion/version (%s)\n", target.c_str(), a.root.c_str(),
                a.version.c_str());
    return kExitOk;
  }
  std::error_code ec;
  if (fs::exists(target, ec)) fs::remove_all(target, ec);  // left by a stopped publish: no version file names it
  if (!FreshStaging(a.root, &staging, &error)) return Fail(kLauncherName, error);
  const std::string staged = staging + "/Launcher_" + a.version;
  // The staged folder is listed and then moved, and || stops at the first failure.
  if (!PublishListedFolder(a.source, staged, a.version, &error) || !MoveIntoPlace(staged, target, &error)) {
    return Fail(kLauncherName, error);
  }
  fs::remove_all(staging, ec);
  // The version file is written after the folder is in place, so a launcher learns of the release
  // only once it is complete.
  if (!WriteNewFile(a.root + "/LauncherVersion/version", a.version + "\r\n", &error)) return Fail(kLauncherName, error);
  std::printf("launcher release %s\n", a.version.c_str());
  return SignLauncherArea(a, &error) ? kExitOk : Fail(kLauncherName, error);
}

}  // namespace qmpublish
