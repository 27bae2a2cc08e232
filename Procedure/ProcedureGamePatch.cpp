/*
 * Runs the game patch. RunChain reads the installed version and fetches the patch history. It
 * builds a chain of steps starting from that version, closes a running client and applies each
 * step in order. Each step fetches its description and checks that it names the step. It then
 * fetches the packages and passes the folder to the patch engine. State moves through the members:
 * the two versions, then m_steps and m_chain, which ApplyStep reads.
 */
#include "Procedure/ProcedureGamePatch.h"

#include <cstdio>

#include "Procedure/ClientCloser.h"
#include "Procedure/PackageFetch.h"
#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/notifications/Notifications.h"
#include "patch/RvPatchInfo.h"
#include "patch/RvPatchUser.h"
#include "patch/RvVersionRepairInfo.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/profile_snapshot.h"

namespace {
const char kSource[] = "Procedure\\ProcedureGamePatch";
const char kInstalledList[] = "..\\GameInfo.ini";

// The bad-entry cases while counting or fetching end as kDownPatchFile, and a package no round
// delivered ends as kPatchFile. downloadBegin is 0, so no notification is sent before each
// package.
const PackageFetchRules kPackageRules = {
    kSource,
    {296, 304, 333, 341, 382, 394, 398},
    {ProcedureGamePatch::kCancelled, ProcedureGamePatch::kDownPatchFile, ProcedureGamePatch::kDownPatchFile,
     ProcedureGamePatch::kPatchFile},
    {NM_GAME_PATCH_TOTAL_SIZE, NM_GAME_PATCH_FILE_COUNT, 0, NM_GAME_PATCH_DOWNLOADED_SIZE, NM_GAME_PATCH_FILE_INDEX},
};
}  // namespace

void ProcedureGamePatch::Init(platform::WindowHandle mainWindow, const std::string& configPath,
                              platform::Event* stopEvent) {
  BindBase(mainWindow, stopEvent);
  SetUrl(platform::GetProfileString("game", "gameUrl", "", configPath, 260));
  SetBackupUrl(BackupBasePcob());
  SetBackupUrl2(BackupBasePcob());
}

int32_t ProcedureGamePatch::Run() {
  int32_t result = RunChain();
  CleanWorkingFolders(result);
  return result;
}

void ProcedureGamePatch::CleanWorkingFolders(int32_t result) {
  // Only kDone and kNoNeed clean up; every other result leaves the folders.
  if (result != kDone && result != kNoNeed) return;
  // Step folders of earlier histories, or of a step a repair made needless; a failed run keeps
  // its verified packages for the next one.
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDir(m_strStepRoot, &entries)) return;
  for (const platform::DirEntry& entry : entries) {
    // rfind with position 0 matches only names that begin with AutoPatch_.
    if (entry.isDirectory && entry.name.rfind("AutoPatch_", 0) == 0) DeleteDirTree(m_strStepRoot + "\\" + entry.name);
  }
}

int32_t ProcedureGamePatch::RunChain() {
  if (!ParseVersionNow()) return kCheckGameInfo;
  // The signed run must begin before the history fetch, which is its first checked file.
  BeginSignedRun(VersionFileUrls(m_bases));
  if (!MakeDirsForPath(m_strLocalHistoryPath, true)) return kCreateDir;
  FetchLabels historyLabels(kSource);
  historyLabels.firstBaseFailed = 163;
  // A history file is taken as it arrives: it has no MD5, so it gets one round over the bases.
  if (!Fetch(FetchRequest(VersionFileUrls(m_bases), m_strLocalHistoryPath, historyLabels))) return kPatchFile;
  if (!BuildChain()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error, ParseAllPatchList error  ", kSource, 176);
    return kAnalyFile;
  }
  if (m_chain.empty()) {
    // No step leads from the local version. If the history names a newer version, the client is on
    // a version the history cannot reach.
    if (m_strLocalVersion != m_strNowVersion) return kClientVersion;
    NotifyText(NM_VERSION_NEW, m_strNowVersion);
    NotifyText(NM_VERSION_CURRENT, m_strLocalVersion);
    return kNoNeed;
  }
  // The client is closed only once there is something to apply, so a kNoNeed run never prompts.
  if (!CloseRunningClient(m_hMainWnd, kSource, 210)) return kGameRunning;
  Notify(NM_GAME_PATCH_UPDATING);
  for (const PatchStep& step : m_chain) {
    int32_t result = ApplyStep(step);
    // The first failing step ends the run; steps already applied stay applied.
    if (result != 0) return result;
  }
  NotifyText(NM_VERSION_NEW, m_strNowVersion);
  NotifyText(NM_VERSION_CURRENT, m_strNowVersion);
  return kDone;
}

bool ProcedureGamePatch::ParseVersionNow() {
  if (!FileExists(kInstalledList)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,ParseVersionNow  FileExist filepath =%s", kSource, 66, kInstalledList);
    return false;
  }
  RvVersionRepairInfo info;
  if (!info.InputVersionOnly(kInstalledList)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,ParseVersionNow  InputVerRepairInfoFile filepath =%s", kSource, 73,
                   kInstalledList);
    return false;
  }
  m_strLocalVersion = info.GetVersion();
  if (m_strLocalVersion.empty()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,ParseVersionNow  LocalVersion.empty() m_strLocalVersion =%s", kSource, 79,
                   m_strLocalVersion.c_str());
    return false;
  }
  return true;
}

bool ProcedureGamePatch::BuildChain() {
  // Every build starts from an empty table, so a history read earlier cannot extend this chain.
  m_steps.clear();
  int count = platform::GetProfileInt("PatchHistory", "PatchNum", 0, m_strLocalHistoryPath);
  m_strNowVersion = platform::GetProfileString("PatchHistory", "VersionNow", "", m_strLocalHistoryPath, 260);
  if (count <= 0 || m_strNowVersion.empty()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,patchCount <= 0 || m_strNowVersion.empty()", kSource, 95);
    return false;
  }
  // Only the sections the history holds can give steps: PatchNum bounds them but is never walked
  // itself, so a history claiming two billion steps costs no more than the steps it has.
  platform::ProfileSnapshot history;
  history.Load(m_strLocalHistoryPath);
  for (int n : history.IndexedSections("Patch_")) {
    // The first section whose number is not below PatchNum ends the walk.
    if (n >= count) break;
    char section[32];
    std::snprintf(section, sizeof section, "Patch_%d", n);
    PatchStep step;
    step.from = history.GetString(section, "VersionFrom", "", 260);
    step.to = history.GetString(section, "VersionTo", "", 260);
    // A section missing either version is skipped rather than failing the build.
    if (step.from.empty() || step.to.empty()) continue;
    for (int k = 0; k < 3; ++k) step.urls[k] = m_bases[k].folderPrefix + step.from + "_" + step.to;
    // A later section with the same VersionFrom replaces the earlier one, so only one step leaves
    // each version.
    m_steps[step.from] = step;
  }
  WriteLaunchLog("GameVersion Mate LocalVersion = %s ", m_strLocalVersion.c_str());
  m_chain.clear();
  std::string key = m_strLocalVersion;
  // Follows the VersionTo links from the local version. For example, steps 1.0→1.1 and 1.1→1.2
  // with local 1.0 give two steps ending at 1.2. Each used step is erased, so a cycle such as
  // 1.0→1.1→1.0 ends after two steps.
  for (auto it = m_steps.find(key); it != m_steps.end(); it = m_steps.find(key)) {
    m_chain.push_back(it->second);
    key = it->second.to;
    m_steps.erase(it);
  }
  return true;
}

int32_t ProcedureGamePatch::ApplyStep(const PatchStep& step) {
  std::string folder = m_strStepRoot + "\\" + "AutoPatch_" + step.from + "_" + step.to;
  NotifyText(NM_VERSION_NEW, step.to);
  NotifyText(NM_VERSION_CURRENT, m_chain.back().from);
  char name[300];
  // Version names long enough to fill 300 characters are cut short by snprintf.
  std::snprintf(name, sizeof name, "patchinfo_%s_%s.ini", step.from.c_str(), step.to.c_str());
  std::string descriptionPath = folder + "\\" + name;
  if (!MakeDirsForPath(folder, false)) return kCreateDir;
  WriteLaunchLog("start game autopatch %s --> %s ", step.from.c_str(), step.to.c_str());
  Notify(NM_GAME_PATCH_DOWNLOAD_START);
  // The step's folder on every base; the description and the packages are files in it.
  std::vector<std::string> stepFolders;
  // Each step folder gets a trailing separator, so that description and package names can be
  // appended to it directly.
  for (const std::string& stepUrl : step.urls) stepFolders.push_back(stepUrl + "\\");
  std::vector<std::string> descriptionUrls;
  for (const std::string& stepFolder : stepFolders) descriptionUrls.push_back(stepFolder + name);
  FetchLabels descriptionLabels(kSource);
  descriptionLabels.roundFailed = 266;
  if (!Fetch(FetchRequest(descriptionUrls, descriptionPath, descriptionLabels))) return kDownPatchFile;
  RvPatchInfo info;
  info.InputPatchInfoFile(descriptionPath);
  // A description that names any other step stops the run before any package is fetched.
  if (info.GetVersionOld() != step.from || info.GetVersionNew() != step.to) {
    WriteLaunchLog("FILE=%s,LINE=%d ,patch description %s names %s --> %s, not the step", kSource, __LINE__,
                   descriptionPath.c_str(), info.GetVersionOld().c_str(), info.GetVersionNew().c_str());
    return kDownPatchFile;
  }

  int32_t failure = 0;
  if (!FetchPackages(kPackageRules, descriptionPath, folder, stepFolders, &failure)) return failure;

  WriteLaunchLog("start PatchUser OldVersion:%s patchFileDir:%s ", m_strGameRoot.c_str(), folder.c_str());
  RvPatchUser engine(m_hMainWnd);
  engine.SetClientDir(m_strGameRoot);
  engine.SetPatchInfo(name, folder);
  int result = engine.UpdatePatchFile();
  WriteLaunchLog("PatchUser return: %d", result);
  // Any non-zero engine result is treated as failure.
  if (result != 0) {
    WriteLaunchLog("FILE=%s,LINE=%d ,ret != CP_USER_SUCCESS", kSource, 424);
    return kFileUpdate;
  }
  // Only a step that applied cleanly loses its folder; a failed step keeps its packages for the
  // next run.
  DeleteDirTree(folder);
  return 0;
}
