// What a server root holds, as the launcher reads it: the version files, the patch history and
// the release folders. Shared by release, status and verify.
#pragma once

#include <string>
#include <vector>

namespace qmpublish {

struct PatchHistoryStep {
  std::string from, to;
};

// The folder below the root where a release is put together before it is moved into place; no
// launcher ever asks for it.
constexpr char kStagingFolder[] = ".qmpublish-staging";

struct ServerRootState {
  std::string root;             // as given (UTF-8)
  std::string gameVersion;      // GameVersion/version ("" when absent)
  std::string installVersion;   // InstallVersion/version
  std::string launcherVersion;  // LauncherVersion/version
  std::string historyNow;       // VersionNow of AutoPatch/AutoPatch.ini
  std::vector<PatchHistoryStep> history;
  std::vector<std::string> gameReleases;      // the versions of the GameVersion/Game_* folders
  std::vector<std::string> installPages;      // InstallVersion/InstallPage_*
  std::vector<std::string> launcherReleases;  // LauncherVersion/Launcher_*
  bool stagingLeft = false;                   // an interrupted publish left its staging folder

  std::string GameDir(const std::string& version) const { return root + "/GameVersion/Game_" + version; }
  std::string InstallPageDir(const std::string& version) const {
    return root + "/InstallVersion/InstallPage_" + version;
  }
  std::string StepDir(const std::string& from, const std::string& to) const {
    return root + "/AutoPatch/AutoPatch_" + from + "_" + to;
  }
  std::string HistoryPath() const { return root + "/AutoPatch/AutoPatch.ini"; }
  // True when the version is a release players can reach: a version file or the history names it.
  bool Names(const std::string& version) const;
};

ServerRootState ReadServerRoot(const std::string& root);

// The version a version file holds, as the launcher reads it (blanks removed); "" when absent.
std::string ReadVersionFileText(const std::string& osPath);
std::vector<PatchHistoryStep> ReadHistory(const std::string& osPath, std::string* now);
// The text of the patch history: the steps and VersionNow.
std::string HistoryText(const std::vector<PatchHistoryStep>& steps, const std::string& now);

// The bytes of every file below a folder.
int64_t FolderBytes(const std::string& osPath);

}  // namespace qmpublish
