/*
 * Checks a server root's published state and adds one readable line per problem to a shared
 * vector, moving on after each problem rather than stopping. StandardRootChecks lists five checks.
 * The two marked quick look at the version files and at the shape of the patch history. The others
 * read each release's GameInfo.ini and each install page's description and hash every listed file.
 * The slowest replays every patch step on a scratch copy of its source release and compares the
 * result with the target release.
 */
#include "tools/qmpublish/RootChecks.h"

#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/base/TextHelpers.h"
#include "patch/RvVersionRepairInfo.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "tools/qmpublish/StepApply.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

// Listed paths are CP936 text with backslash separators, so they are turned into UTF-8 with
// forward slashes before joining; for example "Data\a.pak" under "/r/Game" gives
// "/r/Game/Data/a.pak".
std::string OsPathOfListed(const std::string& folder, const std::string& listedPath) {
  std::string relative = platform::Cp936ToUtf8(listedPath);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  return folder + "/" + relative;
}

// A file that must be there with this size and MD5; one problem line when it is not.
void CheckFile(const std::string& osPath, int64_t size, const std::string& md5, std::vector<std::string>* problems) {
  // Disk calls use the converted path, while every problem line keeps osPath so messages show the
  // path as listed.
  const std::string system = SystemPathOf(osPath);
  if (!platform::IsRegularFile(system)) {
    problems->push_back(osPath + ": missing");
    return;
  }
  const int64_t actual = platform::FileSize(system);
  // A size mismatch returns before hashing, so a wrong-sized file costs no MD5 read and yields one
  // line, not two.
  if (actual != size) {
    problems->push_back(osPath + ": " + std::to_string(actual) + " bytes, the list says " + std::to_string(size));
    return;
  }
  std::string hex;
  if (!RvChecksum_MD5::Instance()->MakeFileHex(system, hex)) {
    problems->push_back(osPath + ": cannot be read");
  } else if (hex != md5) {
    problems->push_back(osPath + ": MD5 " + hex + ", the list says " + md5);
  }
}

void CheckVersionFiles(const ServerRootState& s, std::vector<std::string>* problems) {
  // The error code keeps filesystem failures from throwing, so an unreadable folder is reported as
  // missing.
  std::error_code ec;
  // A root with no version file at all gets this line, and the checks below still run and find
  // nothing to compare.
  if (s.gameVersion.empty() && s.installVersion.empty() && s.launcherVersion.empty()) {
    problems->push_back(s.root +
                        ": no version file (GameVersion, InstallVersion or LauncherVersion); nothing is "
                        "published here");
  }
  if (!s.gameVersion.empty() && !fs::is_directory(s.GameDir(s.gameVersion), ec)) {
    problems->push_back("GameVersion/version names " + s.gameVersion + ", but " + s.GameDir(s.gameVersion) +
                        " is missing");
  }
  if (!s.installVersion.empty() && !fs::is_directory(s.InstallPageDir(s.installVersion), ec)) {
    problems->push_back("InstallVersion/version names " + s.installVersion + ", but " +
                        s.InstallPageDir(s.installVersion) + " is missing");
  }
  if (!s.launcherVersion.empty() && !fs::is_directory(s.root + "/LauncherVersion/Launcher_" + s.launcherVersion, ec)) {
    problems->push_back("LauncherVersion/version names " + s.launcherVersion + ", but its folder is missing");
  }
  // The history's VersionNow is compared only when GameVersion names a release.
  if (!s.gameVersion.empty() && s.historyNow != s.gameVersion) {
    problems->push_back("the patch history's VersionNow is '" + s.historyNow + "', GameVersion/version names " +
                        s.gameVersion);
  }
  if (s.stagingLeft) {
    problems->push_back(s.root + "/" + kStagingFolder + " is left by an interrupted publish: run it again");
  }
}

// Every version named as a step's from or to counts as reachable, even when that step's folder is
// missing. Any release folder outside that set is reported. For example, with steps 1.0->1.1 and
// 1.1->1.2, releases 0.9, 1.0, 1.1 and 1.2 are present, so only 0.9 is flagged.
void CheckChainShape(const ServerRootState& s, std::vector<std::string>* problems) {
  std::error_code ec;
  std::set<std::string> reachable;
  for (const PatchHistoryStep& step : s.history) {
    if (!fs::is_directory(s.StepDir(step.from, step.to), ec)) {
      problems->push_back("the patch step " + step.from + " -> " + step.to + " is in the history, but " +
                          s.StepDir(step.from, step.to) + " is missing");
    }
    reachable.insert(step.from);
    reachable.insert(step.to);
  }
  // The current release counts as reachable without any step, so a root holding one release and an
  // empty history reports nothing here.
  reachable.insert(s.gameVersion);
  for (const std::string& release : s.gameReleases) {
    if (!reachable.count(release)) {
      problems->push_back("the release " + release +
                          " is on the server, but no patch step or version file names "
                          "it (unreachable)");
    }
  }
}

// A missing or undecipherable GameInfo.ini ends this folder with one line. A wrong version name is
// reported, but its files are still checked.
void CheckListedFolder(const std::string& folder, const std::string& version, std::vector<std::string>* problems) {
  const std::string list = folder + "/GameInfo.ini";
  if (!platform::IsRegularFile(SystemPathOf(list))) {
    problems->push_back(list + ": missing");
    return;
  }
  RvVersionRepairInfo info;
  if (!info.InputVerRepairInfoFile(SystemPathOf(list))) {
    problems->push_back(list + ": cannot be deciphered");
    return;
  }
  if (info.GetVersion() != version) {
    problems->push_back(list + ": names version '" + platform::Cp936ToUtf8(info.GetVersion()) + "', not " + version);
  }
  for (const RepairFileInfo& file : info.GetFileList()) {
    CheckFile(OsPathOfListed(folder, file.m_strPath), file.m_nSize, file.m_strMd5, problems);
  }
}

void CheckFileLists(const ServerRootState& s, std::vector<std::string>* problems) {
  // Launcher releases carry the same GameInfo.ini format and are checked the same way as game
  // releases.
  for (const std::string& version : s.gameReleases) CheckListedFolder(s.GameDir(version), version, problems);
  for (const std::string& version : s.launcherReleases) {
    CheckListedFolder(s.root + "/LauncherVersion/Launcher_" + version, version, problems);
  }
}

// Each install page has a description intallinfo_<version>.ini whose [Packages] section gives
// PackageNum and then Package0 to PackageN-1. Each is a comma list in which field 0 is the file
// name, field 2 its size and field 3 its MD5.
void CheckInstallPages(const ServerRootState& s, std::vector<std::string>* problems) {
  for (const std::string& version : s.installPages) {
    const std::string folder = s.InstallPageDir(version);
    const std::string description = folder + "/intallinfo_" + version + ".ini";
    if (!platform::IsRegularFile(SystemPathOf(description))) {
      problems->push_back(description + ": missing");
      continue;
    }
    // An absent PackageNum reads as 0, and so does a zero or negative one, and each of these is
    // reported as listing no package.
    const int count = platform::GetProfileInt("Packages", "PackageNum", 0, SystemPathOf(description));
    if (count <= 0) problems->push_back(description + ": lists no package");
    for (int j = 0; j < count; ++j) {
      std::vector<std::string> fields;
      SplitCommaList(
          platform::GetProfileString("Packages", "Package" + std::to_string(j), "", SystemPathOf(description), 1024),
          fields);
      if (fields.size() < 4) {
        problems->push_back(description + ": Package" + std::to_string(j) + " has fewer than four fields");
        continue;
      }
      // atoll yields 0 for a non-numeric size, so such an entry shows up as a size mismatch unless
      // the file is empty.
      CheckFile(folder + "/" + fields[0], std::atoll(fields[2].c_str()), fields[3], problems);
    }
  }
}

// Every file of want (a release folder) is in got with the same content, and got holds nothing else.
void CompareTrees(const std::string& got, const std::string& want, const std::string& label,
                  std::vector<std::string>* problems) {
  std::error_code ec;
  // Relative paths of want's regular files are collected so the second walk over got can flag
  // extra files. A file that cannot be hashed on either side counts as differing.
  std::set<std::string> wanted;
  for (fs::recursive_directory_iterator it(want, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string relative = fs::relative(it->path(), want, ec).string();
    wanted.insert(relative);
    std::string a, b;
    const std::string mine = (fs::path(got) / relative).string();
    if (!fs::exists(mine, ec)) {
      problems->push_back(label + ": " + relative + " is missing afterwards");
    } else if (!RvChecksum_MD5::Instance()->MakeFileHex(SystemPathOf(mine), a) ||
               !RvChecksum_MD5::Instance()->MakeFileHex(SystemPathOf(it->path().string()), b) || a != b) {
      problems->push_back(label + ": " + relative + " differs from the release afterwards");
    }
  }
  for (fs::recursive_directory_iterator it(got, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string relative = fs::relative(it->path(), got, ec).string();
    if (!wanted.count(relative)) problems->push_back(label + ": " + relative + " is left over afterwards");
  }
}

// The number of history steps at or above which StderrProgressLine is given true.
constexpr size_t kLongChain = 10;

void CheckPatchSteps(const ServerRootState& s, std::vector<std::string>* problems) {
  std::error_code ec;
  console::ProgressLine progress = StderrProgressLine(s.history.size() >= kLongChain);
  size_t tried = 0;
  for (const PatchHistoryStep& step : s.history) {
    // The fraction counts the steps finished before this one, while the pre-increment labels it
    // from 1. The first update therefore shows 0 and "step 1/N".
    progress.Update({static_cast<double>(tried) / static_cast<double>(s.history.size()), 0, 0, "applying",
                     "step " + std::to_string(++tried) + "/" + std::to_string(s.history.size())});
    const std::string label = "the patch step " + step.from + " -> " + step.to;
    const std::string from = s.GameDir(step.from), to = s.GameDir(step.to), folder = s.StepDir(step.from, step.to);
    // A step whose folder is missing is already reported by CheckChainShape, so it is skipped
    // silently here.
    if (!fs::is_directory(folder, ec)) continue;  // said by the chain's shape
    if (!fs::is_directory(from, ec) || !fs::is_directory(to, ec)) {
      problems->push_back(label + ": cannot be tried, a release folder of its versions is missing");
      continue;
    }
    std::string pattern = (fs::temp_directory_path(ec) / "qmpublish-verify-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which needs the writable buffer from data().
    if (!::mkdtemp(pattern.data())) {
      problems->push_back(label + ": cannot make a scratch folder");
      continue;
    }
    const fs::path scratch = pattern;
    fs::copy(from, scratch / "game", fs::copy_options::recursive, ec);
    std::string error;
    // If the copy fails, result is -1 and the engine is not called. A negative result shows the
    // error text, and a positive one shows its number.
    const int result = ec ? -1 : ApplyStepWithEngine((scratch / "game").string(), folder, &error);
    if (result != 0) {
      problems->push_back(label + ": the launcher's engine refuses it on a copy of " + step.from + " (" +
                          (result < 0 ? error : "result " + std::to_string(result)) + ")");
    } else {
      // Only a step the engine accepts is compared against its target release.
      CompareTrees((scratch / "game").string(), to, label, problems);
    }
    // The scratch folder is removed whatever the outcome, and a removal failure is ignored.
    fs::remove_all(scratch, ec);
  }
  progress.Clear();
}

}  // namespace

// Each entry gives a name, whether 'status' may run it, and the function. The quick ones come
// first.
std::vector<RootCheck> StandardRootChecks() {
  return {
      {"version files", true, CheckVersionFiles},      {"patch chain", true, CheckChainShape},
      {"file lists", false, CheckFileLists},           {"install pages", false, CheckInstallPages},
      {"patch steps applied", false, CheckPatchSteps},
  };
}

}  // namespace qmpublish
