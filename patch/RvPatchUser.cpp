#include "patch/RvPatchUser.h"

#include <set>
#include <thread>
#include <utility>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/base/MessageBoxHook.h"
#include "common/notifications/Notifications.h"
#include "patch/CommitJournal.h"
#include "patch/InfoCrypt.h"
#include "patch/InstalledClientCheck.h"
#include "patch/MarkerContainer.h"
#include "patch/OrderedJobs.h"
#include "patch/PackagePath.h"
#include "patch/RvPatchInfo.h"
#include "patch/RvPatcher_xdelta.h"
#include "patch/RvVersionRepairInfo.h"
#include "patch/StepFilePreparer.h"
#include "patch/ZipPackage.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/file_attributes.h"
#include "platform/files.h"
#include "platform/test_hook.h"

namespace {

constexpr const char* kSource = "RvPatchUser";
constexpr const char* kWorkDir = "TempUpdata\\";
constexpr const char* kUnzipDir = "TempUpdata\\Unzip\\";
// Where the install packages are unpacked before they move into the game root.
constexpr const char* kInstallStageDir = "TempUpdata\\Install\\";
const std::string kGameRoot = "..\\";
constexpr char16_t kPromptCaption[] = u"提示";
constexpr char16_t kDeltaToolMissingMessage[] =
    u"缺少差分补丁工具 xdelta3，无法更新游戏文件。\r\n请安装 Debian 软件包 xdelta3（apt-get install xdelta3）后重试。";

bool IsCountedKind(int32_t kind) {
  return kind == kPatchFileNew || kind == kPatchFileUpdate || kind == kPatchFileDelete;
}

// MD5 text of a file, or false when it cannot be read.
bool FileMd5(const std::string& path, std::string* hex) {
  hex->clear();
  return RvChecksum_MD5::Instance()->MakeFileHex(path, *hex);
}

// Two described paths name the same file when they differ only in separators or letter case.
std::string SamePathKey(const std::string& path) {
  std::string key = path;
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// One file is prepared per core: decoding and delta application are bound by the processor.
size_t PrepareWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 1 ? 1 : (cores > 8 ? 8 : cores);
}

}  // namespace

RvPatchUser::RvPatchUser(platform::WindowHandle window) : m_hWnd(window) {}

RvPatchUser::~RvPatchUser() = default;

void RvPatchUser::SetPatchInfo(const std::string& patchInfoName, const std::string& patchDir) {
  m_strPatchInfoName = patchInfoName;
  m_strPatchDir = patchDir;
}

void RvPatchUser::SetPackageInfo(const std::string& packageListPath, const std::string& packageDir) {
  m_strPackageInfoPath = packageListPath;
  m_strPackageDir = packageDir;
}

void RvPatchUser::Notify(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (m_hWnd) platform::SendMessage(m_hWnd, message, wParam, lParam);
}

int RvPatchUser::CheckPatch() {
  if (m_strPatchDir.empty() || m_strPatchInfoName.empty()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,patchFileDir=%s,patchInfoFile =%s not found", kSource, __LINE__,
                   m_strPatchDir.c_str(), m_strPatchInfoName.c_str());
    return CP_USER_MISSING;
  }
  const std::string description = m_strPatchDir + "\\" + m_strPatchInfoName;
  if (!FileExists(description)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,patchFile=%s not found", kSource, __LINE__, description.c_str());
    return CP_USER_MISSING;
  }
  // The description is read through the working copy, so the downloaded file stays as it is.
  RvPatchInfo info;
  const std::string workingCopy = InfoWorkingCopyPath();
  int read = CopyFileOver(description, workingCopy) ? info.InputPatchInfoFile(workingCopy) : -1;
  platform::DeleteFile(workingCopy);
  if (read != 0) {
    WriteLaunchLog("FILE=%s,LINE=%d ,InputPatchInfoFile error ,patchFile=%s", kSource, __LINE__, description.c_str());
    return CP_USER_EMPTY_DESCRIPTION;
  }
  m_strVersionOld = info.GetVersionOld();

  const std::string gameInfo = m_strClientDir + "\\" + "GameInfo.ini";
  if (!FileExists(gameInfo)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Cant Find GameInfo.ini,PathofGameInfo=%s", kSource, __LINE__, gameInfo.c_str());
    return CP_USER_NO_GAMEINFO;
  }
  RvVersionRepairInfo client;
  if (!client.InputVerRepairInfoFile(gameInfo)) return CP_USER_PREPARE_FAILED;
  if (m_strVersionOld != client.GetVersion()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,GameVersion not mate,GameVersion=%s,updateVersion=%s", kSource, __LINE__,
                   client.GetVersion().c_str(), m_strVersionOld.c_str());
    return CP_USER_VERSION_MISMATCH;
  }
  m_strVersionNew = info.GetVersionNew();
  m_packages = info.GetPackages();

  // The packages' digests are made side by side; they are judged in order, as one at a time.
  std::vector<std::string> digests(m_packages.size());
  std::vector<OrderedJobs::Job> jobs;
  for (size_t i = 0; i < m_packages.size(); ++i) {
    const std::string path = m_strPatchDir + "\\" + m_packages[i].m_strName;
    std::string* md5 = &digests[i];
    jobs.push_back([path, md5] { return FileExists(path) && FileMd5(path, md5); });
  }
  OrderedJobs digest(std::move(jobs), PrepareWorkers(), PrepareWorkers());
  for (size_t i = 0; i < m_packages.size(); ++i) {
    const PatchPackageInfo& package = m_packages[i];
    const std::string path = m_strPatchDir + "\\" + package.m_strName;
    const bool made = digest.Take(i);
    if (!made) digest.Cancel();
    if (!FileExists(path)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,UpdatePackge cant find,Package=%s", kSource, __LINE__, path.c_str());
      return CP_USER_MISSING;
    }
    const std::string& md5 = digests[i];
    if (!made) {
      WriteLaunchLog("FILE=%s,LINE=%d ,UpdatePackge MD5 Make error,Package=%s", kSource, __LINE__, path.c_str());
      return CP_USER_PACKAGE_MD5_FAILED;
    }
    if (md5 != package.m_strMd5) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Package Md5 not mate loaclMD5=%s,updateMd5=%s", kSource, __LINE__, md5.c_str(),
                     package.m_strMd5.c_str());
      return CP_USER_PACKAGE_MD5_MISMATCH;
    }
  }
  return CP_USER_SUCCESS;
}

int RvPatchUser::UpdatePatchFile() {
  WriteLaunchLog("Start UpdatePatchFile");
  Notify(NM_PATCH_UPDATE_START, 0, 0);
  if (!MakeDirsForPath(kWorkDir, false)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Create File Dir Error ,FileDir=%s open error   ", kSource, __LINE__, kWorkDir);
    return CP_USER_MISSING;
  }
  // Leftovers of an earlier run go; the working folder is made again while unpacking.
  if (!DeleteDirTree(kWorkDir)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Delete Dir ,Dir=%s open error   ", kSource, __LINE__, kWorkDir);
    return CP_USER_MISSING;
  }
  int check = CheckPatch();
  if (check != CP_USER_SUCCESS) return check;

  m_nFileCount = m_nNewCount = m_nUpdateCount = m_nDeleteCount = 0;
  for (const PatchPackageInfo& package : m_packages) {
    for (const PatchFileInfo& file : package.m_files) {
      if (file.m_nKind == kPatchFileNew) ++m_nNewCount;
      if (file.m_nKind == kPatchFileUpdate) ++m_nUpdateCount;
      if (file.m_nKind == kPatchFileDelete) ++m_nDeleteCount;
    }
  }
  m_nFileCount = m_nNewCount + m_nUpdateCount + m_nDeleteCount;

  WriteLaunchLog("Start Unzip");
  int32_t total = static_cast<int32_t>(m_packages.size()) + m_nFileCount;
  Notify(NM_PATCH_FILE_TOTAL, 0, reinterpret_cast<platform::LParam>(&total));
  Notify(NM_PATCH_UNZIP, 0, 0);
  int32_t position = 0;
  for (const PatchPackageInfo& package : m_packages) {
    const std::string path = m_strPatchDir + "\\" + package.m_strName;
    if (!FileExists(path)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error Packahe not find  Package =%s", kSource, __LINE__, path.c_str());
      return CP_USER_MISSING;
    }
    if (!MakeDirsForPath(kUnzipDir, false)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, CreateFileDir Error  Path =%s", kSource, __LINE__, kUnzipDir);
      return CP_USER_MISSING;
    }
    if (!UnComPress(path, kUnzipDir)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, UnComPress Error  Path =%s", kSource, __LINE__, path.c_str());
      return CP_USER_UNZIP_FAILED;
    }
    Notify(NM_PATCH_FILE_INDEX, 0, ++position);
  }

  platform::KillPoint("patch.unpacked");
  WriteLaunchLog("Start Update");
  Notify(NM_PATCH_ANALYSE, 0, 0);
  // Every described path is checked, in order, before anything reaches the client directory;
  // the install step uses the places found.
  std::vector<std::pair<const PatchFileInfo*, FilePlaces>> described;
  int prepared = PrepareDescribedFiles(&described, &position);
  if (prepared != CP_USER_SUCCESS) return prepared;

  platform::KillPoint("patch.prepared");
  WriteLaunchLog("Start CopyFile");
  int32_t files = m_nFileCount;
  Notify(NM_PATCH_FILE_TOTAL, 0, reinterpret_cast<platform::LParam>(&files));
  Notify(NM_PATCH_COPY, 0, 0);
  int installed = InstallPreparedFiles(described);
  if (installed != CP_USER_SUCCESS) return installed;

  Notify(NM_PATCH_CLEANUP, 1, 0);
  platform::KillPoint("patch.cleanup");
  if (!DeleteDirTree(kWorkDir)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error,DeleteDir error  Path =%s", kSource, __LINE__, kWorkDir);
    return CP_USER_MISSING;
  }
  WriteLaunchLog("FILE=%s,LINE=%d ,CP_USER_SUCCESS ", kSource, __LINE__);
  DeleteDirTree(m_strPatchDir);
  return CP_USER_SUCCESS;
}

int RvPatchUser::CheckInstallable(const PatchFileInfo& file, const FilePlaces& at) {
  // A changed or removed file must be there and deletable: the player's read-only copy is not
  // replaced behind its attribute.
  if (file.m_nKind == kPatchFileNew) return CP_USER_SUCCESS;
  if (!platform::IsRegularFile(at.installed) || platform::IsReadOnly(at.installed)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error,DeleteFile error  Path =%s", kSource, __LINE__,
                   at.installed.c_str());
    return CP_USER_MISSING;
  }
  return CP_USER_SUCCESS;
}

int RvPatchUser::InstallPreparedFiles(const std::vector<std::pair<const PatchFileInfo*, FilePlaces>>& described) {
  // Everything is checked before the first change, so a refused step leaves the client as it was.
  for (const auto& [file, at] : described) {
    int installable = CheckInstallable(*file, at);
    if (installable != CP_USER_SUCCESS) return installable;
  }
  const std::string versionFile = m_strClientDir + "\\" + "GameInfo.ini";
  CommitJournal journal;
  for (const auto& [file, at] : described) {
    // A new file was prepared in the working folder, a changed one in the unpack folder.
    const std::string& prepared = file->m_nKind == kPatchFileNew ? at.prepared : at.unpacked;
    if (file->m_nKind == kPatchFileDelete) {
      journal.AddDelete(at.installed);
    } else if (at.installed == versionFile) {
      journal.SetVersionFile(prepared, at.installed);
    } else {
      journal.AddMove(prepared, at.installed);
    }
  }
  if (!journal.Commit(kSource)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error,MoveFile error  Path =%s", kSource, __LINE__, kWorkDir);
    return CP_USER_COPY_FAILED;
  }
  int32_t position = 0;
  for (size_t i = 0; i < described.size(); ++i) Notify(NM_PATCH_FILE_INDEX, 0, ++position);
  return CP_USER_SUCCESS;
}

bool RvPatchUser::PlacesOf(const PatchFileInfo& file, FilePlaces* places) {
  const std::string& p = file.m_strPath;
  if (!IsContainedRelativePath(p)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error, path outside the client folder  Path =%s", kSource, __LINE__,
                   p.c_str());
    return false;
  }
  places->unpacked = kUnzipDir + p;
  places->prepared = kWorkDir + p;
  places->installed = m_strClientDir + "\\" + p;
  return true;
}

bool RvPatchUser::AnalysisFileNew(const PatchFileInfo& file) {
  FilePlaces at;
  return PlacesOf(file, &at) && PrepareOne(file, at);
}

bool RvPatchUser::AnalysisFileUpdate(const PatchFileInfo& file) {
  FilePlaces at;
  return PlacesOf(file, &at) && PrepareOne(file, at);
}

bool RvPatchUser::PrepareOne(const PatchFileInfo& file, const FilePlaces& at) {
  StepFileOutcome outcome = PrepareStepFile(file, StepFilePlaces{at.unpacked, at.prepared, at.installed});
  ReportPrepared(outcome);
  return outcome.ok;
}

void RvPatchUser::ReportPrepared(const StepFileOutcome& outcome) {
  if (outcome.ok) return;
  WriteLaunchLog("%s", outcome.failureLine.c_str());
  // A missing tool is the player's to fix: the window says which one and how to get it.
  if (outcome.deltaFailed && RvPatcher_xdelta::FindTool().empty()) {
    ShowMessageBox(kDeltaToolMissingMessage, kPromptCaption, m_hWnd);
  }
}

int RvPatchUser::PrepareDescribedFiles(std::vector<std::pair<const PatchFileInfo*, FilePlaces>>* described,
                                       int32_t* position) {
  // The places of the files up to the first one whose path would leave the folders; that one is
  // reported when its turn comes, after the files before it.
  const PatchFileInfo* outside = nullptr;
  for (const PatchPackageInfo& package : m_packages) {
    for (const PatchFileInfo& file : package.m_files) {
      if (!IsCountedKind(file.m_nKind) || outside) continue;
      if (!IsContainedRelativePath(file.m_strPath)) {
        outside = &file;
        continue;
      }
      FilePlaces at;
      PlacesOf(file, &at);
      described->emplace_back(&file, at);
    }
  }
  // Files are independent unless one path is described twice: then they go one by one, in order.
  std::set<std::string> paths;
  bool independent = true;
  std::vector<StepFileOutcome> outcomes(described->size());
  std::vector<OrderedJobs::Job> jobs;
  for (size_t i = 0; i < described->size(); ++i) {
    const PatchFileInfo& file = *(*described)[i].first;
    const FilePlaces& at = (*described)[i].second;
    if (file.m_nKind != kPatchFileDelete) independent = paths.insert(SamePathKey(file.m_strPath)).second && independent;
    StepFileOutcome* outcome = &outcomes[i];
    jobs.push_back([&file, &at, outcome] {
      *outcome = PrepareStepFile(file, StepFilePlaces{at.unpacked, at.prepared, at.installed});
      return outcome->ok;
    });
  }
  const size_t workers = independent ? PrepareWorkers() : 0;
  OrderedJobs prepare(std::move(jobs), workers, workers);
  for (size_t i = 0; i < described->size(); ++i) {
    if (!prepare.Take(i)) {
      prepare.Cancel();
      ReportPrepared(outcomes[i]);
      return CP_USER_PREPARE_FAILED;
    }
    Notify(NM_PATCH_FILE_INDEX, 0, ++*position);
  }
  if (outside) {
    FilePlaces at;
    PlacesOf(*outside, &at);  // logs the path
    return CP_USER_PREPARE_FAILED;
  }
  return CP_USER_SUCCESS;
}

bool RvPatchUser::DoAnalysisFile(const std::string& source, const std::string& destination) {
  WriteLaunchLog("Start DoAnalysisFile");
  if (source.empty() || destination.empty() || !FileExists(source)) return false;
  m_bUserXdel = false;
  bool isDelta = false;
  bool ok = CopyWithoutMarkers(source, destination, &isDelta);
  m_bUserXdel = isDelta;
  return ok;
}

int RvPatchUser::InstallGamePage() {
  WriteLaunchLog("Start Install Game Page");
  Notify(NM_INSTALL_PAGE_START, 0, 0);
  RvPatchInfo info;
  info.InputPackageInfoFile(m_strPackageInfoPath);
  m_packages = info.GetPackages();
  // A description naming no package (an unreadable or empty body among them) installs nothing:
  // it must not end as a finished install.
  if (m_packages.empty()) {
    Notify(NM_INSTALL_PAGE_MISSING, 0, CP_USER_MISSING);
    WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, no package in %s", kSource, __LINE__, m_strPackageInfoPath.c_str());
    return CP_USER_MISSING;
  }

  WriteLaunchLog("Start Unzip");
  int32_t count = static_cast<int32_t>(m_packages.size());
  Notify(NM_INSTALL_PAGE_COUNT, 0, reinterpret_cast<platform::LParam>(&count));
  Notify(NM_INSTALL_PAGE_UNZIP, 0, 0);
  // The packages are unpacked into a staging folder and moved into the game root as one step,
  // "GameInfo.ini" last: the game counts as installed only once all of it is there.
  if (platform::PathExists(kInstallStageDir)) DeleteDirTree(kInstallStageDir);
  if (!MakeDirsForPath(kInstallStageDir, false)) {
    Notify(NM_INSTALL_PAGE_MISSING, 0, CP_USER_MISSING);
    WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, CreateFileDir Error  Path =%s", kSource, __LINE__, kInstallStageDir);
    return CP_USER_MISSING;
  }
  int32_t index = 0;
  for (const PatchPackageInfo& package : m_packages) {
    Notify(NM_INSTALL_PAGE_INDEX, 0, ++index);
    const std::string path = m_strPackageDir + "\\" + package.m_strName;
    if (!FileExists(path)) {
      Notify(NM_INSTALL_PAGE_MISSING, 0, CP_USER_MISSING);
      WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error Packahe not find  Package =%s", kSource, __LINE__, path.c_str());
      CleanWorkingFolder();
      return CP_USER_MISSING;
    }
    if (!UnComPress(path, kInstallStageDir)) {
      Notify(NM_INSTALL_PAGE_UNZIP_FAIL, 0, CP_USER_UNZIP_FAILED);
      WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, UnComPress Error  Path =%s", kSource, __LINE__, path.c_str());
      CleanWorkingFolder();
      return CP_USER_UNZIP_FAILED;
    }
    platform::KillPoint("install.unpacked");
  }
  // The install counts as done only when the client is the release its file list describes: the
  // staged client is checked against the staged list before anything reaches the game root, so a
  // wrong package never reads as installed.
  const std::string stagedList = std::string(kInstallStageDir) + "GameInfo.ini";
  if (FileExists(stagedList) && !InstalledClientMatchesList(kInstallStageDir, stagedList)) {
    Notify(NM_INSTALL_PAGE_UNZIP_FAIL, 0, CP_USER_UNZIP_FAILED);
    WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, the client differs from its file list", kSource, __LINE__);
    CleanWorkingFolder();
    return CP_USER_UNZIP_FAILED;
  }
  if (!MoveStagedInstall()) {
    Notify(NM_INSTALL_PAGE_UNZIP_FAIL, 0, CP_USER_COPY_FAILED);
    CleanWorkingFolder();
    return CP_USER_COPY_FAILED;
  }
  CleanWorkingFolder();
  Notify(NM_INSTALL_PAGE_DONE, 0, 0);
  WriteLaunchLog("FILE=%s,LINE=%d ,CP_USER_SUCCESS ", kSource, __LINE__);
  DeleteDirTree(m_strPackageDir);
  return CP_USER_SUCCESS;
}

void RvPatchUser::CleanWorkingFolder() {
  if (CommitJournal::Pending() || !platform::PathExists(kWorkDir)) return;
  if (!DeleteDirTree(kWorkDir)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Delete Dir ,Dir=%s open error   ", kSource, __LINE__, kWorkDir);
  }
}

namespace {

// Every file below a staging folder, as paths relative to it.
bool ListStagedFiles(const std::string& folder, const std::string& relative, std::vector<std::string>* files) {
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDir(relative.empty() ? folder : folder + relative, &entries)) return false;
  for (const platform::DirEntry& entry : entries) {
    const std::string path = relative + entry.name;
    if (entry.isDirectory) {
      if (!ListStagedFiles(folder, path + "\\", files)) return false;
    } else {
      files->push_back(path);
    }
  }
  return true;
}

}  // namespace

bool RvPatchUser::MoveStagedInstall() {
  std::vector<std::string> staged;
  if (!ListStagedFiles(kInstallStageDir, std::string(), &staged)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Install Error, staged files unreadable  Path =%s", kSource, __LINE__,
                   kInstallStageDir);
    return false;
  }
  CommitJournal journal;
  for (const std::string& path : staged) {
    if (path == "GameInfo.ini") {
      journal.SetVersionFile(kInstallStageDir + path, kGameRoot + path);
    } else {
      journal.AddMove(kInstallStageDir + path, kGameRoot + path);
    }
  }
  return journal.Commit(kSource);
}
