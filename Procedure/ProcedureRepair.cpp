#include "Procedure/ProcedureRepair.h"

#include <algorithm>
#include <thread>

#include "Procedure/CrcPrefetcher.h"
#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/notifications/Notifications.h"
#include "patch/InfoCrypt.h"
#include "patch/PackagePath.h"
#include "patch/RvVersionRepairInfo.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/test_hook.h"

namespace {

const char kSource[] = "Procedure\\ProcedureRepair";
const char kListName[] = "GameInfo.ini";

constexpr size_t kPrefetchLookahead = 64;
// A file this big takes long enough to check that the window names it while it is checked.
constexpr int32_t kLargestBatchedFile = 32 << 20;
constexpr unsigned kMaxPrefetchThreads = 4;

bool PathLess(const RepairFileInfo& a, const RepairFileInfo& b) {
  return a.m_strPath < b.m_strPath;
}

}  // namespace

ProcedureRepair::~ProcedureRepair() = default;

void ProcedureRepair::SetLayout(const std::string& localVersionPath, const std::string& localListPath,
                                const std::string& downloadFolder, const std::string& targetFolder) {
  m_strLocalVersionPath = localVersionPath;
  m_strLocalListPath = localListPath;
  m_strDownloadFolder = downloadFolder;
  m_strTargetFolder = targetFolder;
  m_strUpdateVerLocalUnCypt = platform::TempFolder() + "\\" + kInfoWorkingCopyName + ".*";
}

int32_t ProcedureRepair::Run() {
  WriteLaunchLog("start repair!");
  m_nReplaced = 0;
  m_journal = CommitJournal();
  BeginSignedRun(VersionFileUrls(m_bases));
  MakeDirsForPath(m_strLocalVersionPath, true);
  if (!Fetch(FetchRequest(VersionFileUrls(m_bases), m_strLocalVersionPath))) return kDownVersion;
  std::string version;
  if (!ReadVersionFile(m_strLocalVersionPath, &version)) return kReadVersion;
  if (!Fetch(FetchRequest(FolderFileUrls(m_bases, version + "\\" + kListName), m_strLocalListPath))) {
    return kDownGameInfo;
  }
  if (!LoadLists()) return kCmpGameInfo;
  if (!MakeDirsForPath(m_strDownloadFolder, false)) return kCreateDir;

  const int count = static_cast<int>(m_entries.size());
  std::vector<CrcPrefetcher::Job> jobs;
  for (const RepairFileInfo& entry : m_entries) {
    bool examined = !(m_bMarkedOnly && entry.m_nFlag == 0);
    jobs.push_back({examined ? m_strTargetFolder + entry.m_strPath : std::string(), entry.m_nSize});
  }
  // Without batches one core stays with the run's own thread and the window it notifies three
  // times for every file: on a two-core machine that is faster than checksumming on both. With
  // batches the run's thread mostly waits, and every core checksums.
  unsigned cores = std::thread::hardware_concurrency();
  unsigned spare = m_bBatchedProgress ? cores : (cores > 1 ? cores - 1 : 1u);
  unsigned threads = std::max(1u, std::min(kMaxPrefetchThreads, spare));
  m_prefetcher = std::make_unique<CrcPrefetcher>(std::move(jobs), threads, kPrefetchLookahead);
  m_replacedPaths.clear();
  if (m_bBatchedProgress) {
    m_batch = std::make_unique<RepairProgressBatch>([this](const RepairFilesChecked& batch) {
      Notify(NM_REPAIR_FILES_CHECKED, 0, reinterpret_cast<platform::LParam>(&batch));
    });
  }
  Notify(NM_REPAIR_FILE_COUNT, static_cast<platform::WParam>(count), 0);
  for (int i = 1; i <= count; ++i) {
    int32_t result = RepairEntry(m_entries[static_cast<size_t>(i - 1)], i);
    if (result != 0) {
      m_batch.reset();
      m_prefetcher.reset();
      return result;
    }
  }
  if (m_batch) m_batch->Flush();
  m_batch.reset();
  m_prefetcher.reset();
  Notify(NM_REPAIR_FILE_STEP, 4, count);
  return CommitRepair();
}

int32_t ProcedureRepair::CommitRepair() {
  // The obsolete files go, the fetched files move into place and the new list comes last, as one
  // step: killed before it the target folder is as it was, killed during it the next run
  // completes it (CommitJournal).
  const std::string installedList = m_strTargetFolder + kListName;
  const std::string stagedList = m_strLocalListPath + ".commit";
  if (!CopyFileOver(m_strLocalListPath, stagedList)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,CopyFile Error szTempLauncherFile =%s , localFile", kSource, 224,
                   m_strLocalListPath.c_str());
    return kReplaceGameInfo;
  }
  for (const std::string& path : m_obsoletePaths) m_journal.AddDelete(path);
  m_journal.SetVersionFile(stagedList, installedList);
  if (!m_journal.Commit(kSource)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,CopyFile Error szTempLauncherFile =%s , localFile", kSource, 201,
                   m_strDownloadFolder.c_str());
    return kReplaceFile;
  }
  // Every fetched file has moved: what is left in the download folder is stale.
  DeleteDirTree(m_strDownloadFolder);
  return m_nReplaced > 0 ? kDone : kNoNeed;
}

void ProcedureRepair::AnnounceEntry(const RepairFileInfo& entry, int index) {
  if (m_batch) m_batch->Flush();
  Notify(NM_REPAIR_FILE_STEP, 1, index);
  NotifyText(NM_REPAIR_FILE_NAME, entry.m_strPath);
}

int32_t ProcedureRepair::EntryIntact(const RepairFileInfo& entry, int index, bool batched) {
  if (batched) {
    m_batch->Add(index, entry.m_strPath);
  } else {
    Notify(NM_REPAIR_FILE_STEP, 3, index);
  }
  return 0;
}

int32_t ProcedureRepair::RepairEntry(const RepairFileInfo& entry, int index) {
  // An entry that turns out intact is only added to the batch; any other is announced before
  // anything else happens to it, as without batches.
  const bool batched = m_batch && entry.m_nSize < kLargestBatchedFile;
  if (!batched) AnnounceEntry(entry, index);
  const size_t job = static_cast<size_t>(index - 1);
  if (m_bMarkedOnly && entry.m_nFlag == 0) {
    m_prefetcher->Pass(job);
    return EntryIntact(entry, index, batched);
  }
  if (StopRequested()) {
    if (batched) AnnounceEntry(entry, index);
    return kCancelled;
  }

  std::string localPath = m_strTargetFolder + entry.m_strPath;
  int32_t size = FileSizeOf(localPath);
  if (size == entry.m_nSize) {
    bool good = size == 0;
    if (!good) {
      std::string crc;
      bool known = m_prefetcher->Take(job, &crc) && m_replacedPaths.count(localPath) == 0;
      if (!known) known = RvChecksum_CRC::Instance()->MakeFileHex(localPath, crc);
      good = known && crc == entry.m_strCrc;
    }
    if (good) return EntryIntact(entry, index, batched);
  }

  if (batched) AnnounceEntry(entry, index);
  m_prefetcher->Pass(job);
  // Fetched files are staged below the download folder under their own paths and move into
  // place together at the end; a staged file an interrupted run left is used when its MD5 holds.
  std::string downloadPath = m_strDownloadFolder + "\\" + entry.m_strPath;
  Notify(NM_REPAIR_FILE_STEP, 2, index);
  MakeDirsForPath(downloadPath, true);
  if (!FileHasMd5(downloadPath, entry.m_strMd5)) {
    FetchLabels labels(kSource);
    labels.md5Mismatch = 185;
    if (!Fetch(FetchRequest(FolderFileUrls(m_bases, m_strListVersion + "\\" + entry.m_strPath), downloadPath,
                            entry.m_strMd5, labels))) {
      return kDownFile;
    }
  }
  platform::KillPoint("repair.fetched");
  Notify(NM_REPAIR_FILE_STEP, 3, index);
  // A replaced file keeps its mode (a program stays executable); a download carries none.
  platform::CopyPermissions(localPath, downloadPath);
  m_journal.AddMove(downloadPath, localPath);
  Notify(NM_REPAIR_FILE_STEP, 4, index);
  m_replacedPaths.insert(localPath);
  ++m_nReplaced;
  return 0;
}

bool ProcedureRepair::LoadLists() {
  RvVersionRepairInfo fresh;
  if (!fresh.InputVerRepairInfoFile(m_strLocalListPath)) {
    WriteLaunchLog("InputVerRepairInfoFile Error m_strUpdateVerLocalUnCypt = %s", m_strUpdateVerLocalUnCypt.c_str());
    return false;
  }
  // A list naming a path outside the target folder is refused as a whole: nothing may be fetched
  // to, or deleted from, outside the folder.
  for (const RepairFileInfo& entry : fresh.GetFileList()) {
    if (!IsContainedRelativePath(entry.m_strPath)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,unsafe path in file list: %s", kSource, __LINE__, entry.m_strPath.c_str());
      return false;
    }
  }
  // Nothing is deleted on the word of a list that is not a whole file list (an HTML page, an
  // empty or cut-off body), nor of one naming no file while the installed list names some.
  if (!fresh.IsComplete()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,file list %s is not a complete file list; nothing deleted", kSource, __LINE__,
                   m_strLocalListPath.c_str());
    return false;
  }
  RvVersionRepairInfo installed;
  installed.InputVerRepairInfoFile(m_strTargetFolder + kListName);
  if (fresh.GetFileList().empty() && !installed.GetFileList().empty()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,file list %s names no file, the installed list %zu; nothing deleted", kSource,
                   __LINE__, m_strLocalListPath.c_str(), installed.GetFileList().size());
    return false;
  }

  NotifyText(NM_VERSION_NEW, fresh.GetVersion());
  NotifyText(NM_VERSION_CURRENT, installed.GetVersion());

  std::vector<RepairFileInfo> newSorted = fresh.GetFileList();
  std::vector<RepairFileInfo> oldSorted = installed.GetFileList();
  std::sort(newSorted.begin(), newSorted.end(), PathLess);
  std::sort(oldSorted.begin(), oldSorted.end(), PathLess);
  std::vector<RepairFileInfo> obsolete;
  std::set_difference(oldSorted.begin(), oldSorted.end(), newSorted.begin(), newSorted.end(),
                      std::back_inserter(obsolete), PathLess);
  // Deleted when the run commits, together with the fetched files.
  m_obsoletePaths.clear();
  for (const RepairFileInfo& entry : obsolete) {
    // An installed list is local data too: never delete outside the target folder.
    if (!IsContainedRelativePath(entry.m_strPath)) continue;
    m_obsoletePaths.push_back(m_strTargetFolder + entry.m_strPath);
  }
  m_entries = fresh.GetFileList();
  m_strListVersion = fresh.GetVersion();
  return true;
}
