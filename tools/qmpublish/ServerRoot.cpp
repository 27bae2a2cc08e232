/*
 * Reads a server root into a ServerRootState and writes the patch history text that ReadHistory
 * parses back. ReadServerRoot fills the three version fields through ReadVersionFileText. It reads
 * the steps and VersionNow through ReadHistory only when AutoPatch/AutoPatch.ini exists, and lists
 * the releases by scanning three area folders for prefixed subfolders. Missing files or folders
 * leave fields empty instead of failing. Names then answers from these fields, and FolderBytes
 * sizes folders for reports.
 */
#include "tools/qmpublish/ServerRoot.h"

#include <algorithm>
#include <filesystem>

#include "platform/profile.h"
#include "tools/qmpublish/ToolSupport.h"
#include "tools/qmpublish/VersionOrder.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

// Keeps the part after prefix of each subfolder whose name starts with prefix and is longer than
// it, sorted with CompareVersions. A folder that cannot be listed ends the loop at once and gives
// an empty list.
std::vector<std::string> VersionsOfFolders(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> versions;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(ec) && name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      versions.push_back(name.substr(prefix.size()));
    }
  }
  std::sort(versions.begin(), versions.end(),
            [](const std::string& a, const std::string& b) { return CompareVersions(a, b) < 0; });
  return versions;
}

}  // namespace

// Only the game and install version files, VersionNow and both ends of every step count;
// launcherVersion is not consulted.
bool ServerRootState::Names(const std::string& version) const {
  if (version == gameVersion || version == installVersion || version == historyNow) return true;
  for (const PatchHistoryStep& step : history) {
    if (step.from == version || step.to == version) return true;
  }
  return false;
}

// Keeps the bytes before the first NUL and drops spaces, tabs, CR and LF wherever they stand, so "
// 1.2\r\n" gives "1.2" and "1 2" gives "12". A file that cannot be read gives "", the same as an
// empty one.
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

// Reads sections Patch_0 up to PatchNum minus one; a PatchNum of zero or below gives no steps. A
// step missing either end is dropped, so the empty Patch_0 that HistoryText writes for an empty
// history reads back as no step.
std::vector<PatchHistoryStep> ReadHistory(const std::string& osPath, std::string* now) {
  std::vector<PatchHistoryStep> steps;
  const std::string path = SystemPathOf(osPath);
  if (now) *now = platform::GetProfileString("PatchHistory", "VersionNow", "", path, 260);
  const int count = platform::GetProfileInt("PatchHistory", "PatchNum", 0, path);
  for (int n = 0; n < count; ++n) {
    const std::string section = "Patch_" + std::to_string(n);
    PatchHistoryStep step{platform::GetProfileString(section, "VersionFrom", "", path, 260),
                          platform::GetProfileString(section, "VersionTo", "", path, 260)};
    if (!step.from.empty() && !step.to.empty()) steps.push_back(step);
  }
  return steps;
}

// An empty history still gets PatchNum=1 and an empty Patch_0 section, which ReadHistory skips.
// Lines end in CRLF.
std::string HistoryText(const std::vector<PatchHistoryStep>& steps, const std::string& now) {
  std::string text = "[PatchHistory]\r\nPatchNum=" + std::to_string(steps.empty() ? 1 : steps.size()) +
                     "\r\nVersionNow=" + now + "\r\n";
  if (steps.empty()) text += "; no patch step yet\r\n[Patch_0]\r\nVersionFrom=\r\nVersionTo=\r\n";
  for (size_t n = 0; n < steps.size(); ++n) {
    text +=
        "[Patch_" + std::to_string(n) + "]\r\nVersionFrom=" + steps[n].from + "\r\nVersionTo=" + steps[n].to + "\r\n";
  }
  return text;
}

ServerRootState ReadServerRoot(const std::string& root) {
  ServerRootState state;
  state.root = root;
  state.gameVersion = ReadVersionFileText(root + "/GameVersion/version");
  state.installVersion = ReadVersionFileText(root + "/InstallVersion/version");
  state.launcherVersion = ReadVersionFileText(root + "/LauncherVersion/version");
  std::error_code ec;
  // Without the history file, history stays empty and historyNow "".
  if (fs::exists(state.HistoryPath(), ec)) state.history = ReadHistory(state.HistoryPath(), &state.historyNow);
  state.gameReleases = VersionsOfFolders(root + "/GameVersion", "Game_");
  state.installPages = VersionsOfFolders(root + "/InstallVersion", "InstallPage_");
  state.launcherReleases = VersionsOfFolders(root + "/LauncherVersion", "Launcher_");
  state.stagingLeft = fs::exists(root + "/" + kStagingFolder, ec);
  return state;
}

// Adds the sizes of regular files at any depth. A missing folder gives 0, and the first iteration
// error ends the walk with the sum so far.
int64_t FolderBytes(const std::string& osPath) {
  int64_t bytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(osPath, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) bytes += static_cast<int64_t>(it->file_size(ec));
  }
  return bytes;
}

}  // namespace qmpublish
