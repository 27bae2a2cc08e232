/*
 * Owns the procedures, the downloaders and the worker threads, and is each procedure's host. The
 * constructor creates the procedures keyed by id, including a second repair limited to marked
 * files, and creates the libcurl downloader when the global init succeeds. Init must run next to
 * hand out the window, config path and shared stop event. Each Start call checks the worker state,
 * sets the URL and spawns a worker. That worker holds the run folders around Run and sends start
 * and result notifications. DownloadFileFrom serves retrying, cache-busted transfers whose
 * progress returns through the command window.
 */
#include "Procedure/ProcedureManager.h"

#include <chrono>
#include <cstdio>

#include "Procedure/ClientCloser.h"
#include "Procedure/FetchPolicy.h"
#include "Procedure/ProcedureGameInstall.h"
#include "Procedure/ProcedureGamePatch.h"
#include "Procedure/ProcedureGameRepair.h"
#include "Procedure/ProcedureRepair.h"
#include "Procedure/ProcedureSelfPatch.h"
#include "Procedure/ProcedureTexts.h"
#include "Procedure/WorkingFolders.h"
#include "build_config.h"
#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/base/MessageBoxHook.h"
#include "common/base/TextHelpers.h"
#include "common/notifications/Notifications.h"
#include "common/notifications/ProcedureResults.h"
#include "download/CAutoDownload.h"
#include "download/CAutoDownload_Curl.h"
#include "download/CAutoDownload_DariZiv.h"
#include "download/FormatSizeText.h"
#include "download/curl_global/CurlGlobal.h"
#include "download/transfer/SegmentOptions.h"
#include "patch/CommitJournal.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/test_hook.h"

namespace {

const char kSource[] = "Procedure\\ProcedureManager";
const char kConfigPath[] = ".\\launcher.ini";
const char kCommandWindowClass[] = "DOWNLOAD_CMD_WINDOW_CLASS";
const char kDownloadSection[] = "download";
// 2147483648 bytes is 2 GiB, and a download is refused when less than that is free.
constexpr uint64_t kMinimumFreeBytes = 2147483648ULL;

// Set by WorkerMain on its own thread, so WorkerFinishing called from inside Run marks only that
// worker. Any other thread sees null.
thread_local std::atomic<bool>* t_finishingFlag = nullptr;

}  // namespace

ProcedureManager& ProcedureManager::Instance() {
  static ProcedureManager manager;
  return manager;
}

ProcedureManager::ProcedureManager() {
  m_procedures[PROCEDURE_ID_SELF_PATCH] = std::make_unique<ProcedureSelfPatch>(this);
  m_procedures[PROCEDURE_ID_GAME_REPAIR] = std::make_unique<ProcedureGameRepair>(this);
  m_procedures[PROCEDURE_ID_GAME_PATCH] = std::make_unique<ProcedureGamePatch>(this);
  // This second repair instance examines only entries whose flag is set. Unflagged entries are
  // passed over as intact.
  auto markedOnly = std::make_unique<ProcedureGameRepair>(this);
  markedOnly->SetMarkedOnly(true);
  m_procedures[PROCEDURE_ID_GAME_REPAIR_MARKED] = std::move(markedOnly);
  m_procedures[PROCEDURE_ID_GAME_INSTALL] = std::make_unique<ProcedureGameInstall>(this);
  // The built-in key is handed to the procedures only when its text is non-empty.
  if (*QM_UPDATE_PUBLIC_KEY) SetUpdatePublicKey(QM_UPDATE_PUBLIC_KEY);

  // Both pointers name the one curl object that m_downloaders owns. If acquisition fails they stay
  // null, DownloadFileFrom then fails every attempt, and the destructor skips CurlGlobalRelease.
  if (CurlGlobalAcquire()) {
    auto curlDownloader = std::make_unique<CAutoDownload_Curl>();
    m_pCurlDownloader = curlDownloader.get();
    m_pHttpDownloader = curlDownloader.get();
    m_downloaders.push_back(std::move(curlDownloader));
  }
  // The segmented downloader lives beside the HTTP one; every transfer goes through the latter.
  m_downloaders.push_back(std::make_unique<CAutoDownload_DariZiv>());
  // A failed query returns false, which DiskHasRoomFor treats as room enough.
  m_diskSpaceQuery = [](const std::string& path, uint64_t* available) {
    platform::DiskSpace space;
    if (!platform::GetDiskSpace(path, &space)) return false;
    *available = space.availableToCaller;
    return true;
  };
}

ProcedureManager::~ProcedureManager() {
  if (m_hCommandWnd) platform::DestroyMessageWindow(m_hCommandWnd);
  // Running workers are asked to stop and given a bounded time; procedures a worker still uses
  // are left alone rather than deleted under it.
  if (m_hStopEvent) m_hStopEvent->Set();
  bool allEnded = true;
  // One deadline covers all workers, so a slow first worker uses up the wait of those after it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_teardownWaitMs);
  {
    std::lock_guard<std::mutex> lock(m_workersMutex);
    for (auto& worker : m_workers) {
      while (!worker->ended && std::chrono::steady_clock::now() < deadline) platform::SleepMs(10);
      // An ended worker is joined. One still running past the deadline is detached, because
      // destroying a joinable std::thread calls std::terminate.
      if (worker->ended && worker->thread.joinable()) {
        worker->thread.join();
      } else if (worker->thread.joinable()) {
        worker->thread.detach();
        allEnded = false;
      }
    }
  }
  if (!allEnded) {
    WriteLaunchLog("FILE=%s,LINE=%d ,a worker still runs at exit", kSource, __LINE__);
    // A deliberate leak: the detached worker may still be inside a procedure or the HTTP
    // downloader, or look at the stop event, so these are let go of without being destroyed
    // (and libcurl stays initialised).
    for (auto& [id, procedure] : m_procedures) static_cast<void>(procedure.release());
    for (auto& downloader : m_downloaders) static_cast<void>(downloader.release());
    static_cast<void>(m_hStopEvent.release());
    return;
  }
  // Procedures go first, then the downloaders. heldCurl keeps the proof that CurlGlobalAcquire
  // succeeded before the pointer holding it is cleared.
  m_procedures.clear();
  // The HTTP downloader goes before the libcurl initialisation it relies on.
  const bool heldCurl = m_pHttpDownloader != nullptr;
  m_pHttpDownloader = nullptr;
  m_pCurlDownloader = nullptr;
  m_downloaders.clear();
  if (heldCurl) CurlGlobalRelease();
}

void ProcedureManager::Init(platform::WindowHandle mainWindow) {
  m_hMainWnd = mainWindow;
  // This is the one stop event every procedure shares. StartWorker resets it before each run, and
  // the destructor sets it to ask workers to stop.
  m_hStopEvent = std::make_unique<platform::Event>(true, false);
  for (auto& [id, procedure] : m_procedures) procedure->Init(mainWindow, kConfigPath, m_hStopEvent.get());
  // DownloadFileFrom hands this window to each transfer, and its messages reach
  // RelayDownloadMessage.
  m_hCommandWnd = platform::CreateMessageWindow(
      kCommandWindowClass,
      [this](uint32_t message, platform::WParam w, platform::LParam l) { return RelayDownloadMessage(message, w, l); });
}

void ProcedureManager::SetRepairBatching(bool batched) {
  for (auto& [id, procedure] : m_procedures) {
    // The dynamic_cast skips every procedure that does not derive from ProcedureRepair.
    if (auto* repair = dynamic_cast<ProcedureRepair*>(procedure.get())) repair->SetBatchedProgress(batched);
  }
}

ProcedureBase* ProcedureManager::GetProcedure(int32_t id) {
  auto it = m_procedures.find(id);
  return it == m_procedures.end() ? nullptr : it->second.get();
}

// A worker that has set finishing no longer counts as busy, whether it is in its final
// notification or has called WorkerFinishing. This lets the window start the next game procedure
// from there.
bool ProcedureManager::WorkerBusy() {
  std::lock_guard<std::mutex> lock(m_workersMutex);
  for (auto& worker : m_workers) {
    if (!worker->ended && !worker->finishing) return true;
  }
  return false;
}

bool ProcedureManager::WorkerAlive() {
  std::lock_guard<std::mutex> lock(m_workersMutex);
  for (auto& worker : m_workers) {
    if (!worker->ended) return true;
  }
  return false;
}

bool ProcedureManager::StartSelfPatch() {
  if (WorkerAlive()) return false;
  return StartWorker(m_procedures[PROCEDURE_ID_SELF_PATCH].get());
}

bool ProcedureManager::StartGamePatch(const std::string& url) {
  // Two working workers would share the one HTTP downloader: refuse while one still transfers.
  if (WorkerBusy()) return false;
  m_procedures[PROCEDURE_ID_GAME_PATCH]->SetUrl(url);
  return StartWorker(m_procedures[PROCEDURE_ID_GAME_PATCH].get());
}

bool ProcedureManager::StartGameInstall(const std::string& url) {
  if (WorkerBusy()) return false;
  m_procedures[PROCEDURE_ID_GAME_INSTALL]->SetUrl(url);
  return StartWorker(m_procedures[PROCEDURE_ID_GAME_INSTALL].get());
}

bool ProcedureManager::StartGameRepair(const std::string& url) {
  if (WorkerBusy()) return false;
  // If CloseRunningClient returns false, no worker starts.
  if (!CloseRunningClient(m_hMainWnd, kSource, 813)) return false;
  m_procedures[PROCEDURE_ID_GAME_REPAIR]->SetUrl(url);
  return StartWorker(m_procedures[PROCEDURE_ID_GAME_REPAIR].get());
}

bool ProcedureManager::StartWorker(ProcedureBase* procedure) {
  // Clears an earlier stop request so the new run is not cancelled at once.
  if (m_hStopEvent) m_hStopEvent->Reset();
  auto worker = std::make_shared<Worker>();
  std::lock_guard<std::mutex> lock(m_workersMutex);
  // Forget workers that have ended; the others are inside their final notification.
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if ((*it)->ended) {
      if ((*it)->thread.joinable()) (*it)->thread.join();
      it = m_workers.erase(it);
    } else {
      ++it;
    }
  }
  Worker* self = worker.get();
  worker->thread = std::thread([this, procedure, self] { WorkerMain(procedure, self); });
  m_workers.push_back(std::move(worker));
  return true;
}

void ProcedureManager::WorkerFinishing() {
  if (t_finishingFlag) *t_finishingFlag = true;
}

void ProcedureManager::WorkerMain(ProcedureBase* procedure, Worker* self) {
  // Set before Run so that a WorkerFinishing call from inside the procedure reaches this worker's
  // flag.
  t_finishingFlag = &self->finishing;
  const int32_t id = procedure->GetId();
  auto send = [this](uint32_t message) {
    if (m_hMainWnd) platform::SendMessage(m_hMainWnd, message, 0, 0);
  };
  send(StartNotificationOf(id));
  // With debug=1 in the debug section of launcher.ini, the self patch neither runs nor takes the
  // folders. The worker just reports that none is needed.
  if (id == PROCEDURE_ID_SELF_PATCH && platform::GetProfileInt("debug", "debug", 0, kConfigPath) == 1) {
    self->finishing = true;
    m_lastResult = 14;
    send(NM_LAUNCHER_SELF_PATCH_NONEED);
    WriteLaunchLog("debug");
  } else {
    // When another run holds the folders, Run is never called and the result stays
    // kResultFolderBusy.
    int32_t result = kResultFolderBusy;
    if (AcquireRunFolders()) {
      platform::KillPoint("run.locked");
      result = procedure->Run();
      // Released before the final notification: the window may start the next run from there,
      // and a launcher that restarts itself starts a new process.
      ReleaseRunFolders();
    }
    m_lastResult = result;
    self->finishing = true;
    // finishing is set before the final notification, so handlers see WorkerBusy as false. A
    // result with no row in the table sends nothing.
    if (const ResultNotification* row = FindResultNotification(id, result)) send(row->message);
  }
  // ended is set last; only after it may StartWorker join and erase this worker.
  t_finishingFlag = nullptr;
  self->ended = true;
}

bool ProcedureManager::AcquireRunFolders() {
  std::lock_guard<std::mutex> lock(m_runFoldersMutex);
  // A worker started from the final notification of the previous one shares its hold: within the
  // process the one-worker-at-a-time rule keeps them apart.
  if (m_runFolderHolders > 0) {
    ++m_runFolderHolders;
    return true;
  }
  // The launcher folder is tried before the game root. If another run holds either one, both locks
  // are released, including one just taken.
  for (auto [folderLock, folder] : {std::pair{&m_launcherFolderLock, ".\\"}, std::pair{&m_gameRootLock, "..\\"}}) {
    platform::FolderLockResult taken = folderLock->TryLock(folder);
    if (taken == platform::FolderLockResult::kHeld) {
      WriteLaunchLog("FILE=%s,LINE=%d ,another update run holds the folder %s", kSource, __LINE__, folder);
      m_launcherFolderLock.Unlock();
      m_gameRootLock.Unlock();
      return false;
    }
    // A file system without locks cannot keep two runs apart; the run goes on without.
    if (taken == platform::FolderLockResult::kUnlockable) {
      WriteLaunchLog("FILE=%s,LINE=%d ,the folder %s cannot be locked, errorcode =%d", kSource, __LINE__, folder,
                     platform::LastError());
    }
  }
  ++m_runFolderHolders;
  // The first run in the folders completes a step that an earlier process left half applied.
  CommitJournal::RollForward(kSource);
  return true;
}

void ProcedureManager::ReleaseRunFolders() {
  std::lock_guard<std::mutex> lock(m_runFoldersMutex);
  // Only the last holder cleans the working folders and unlocks, game root first. A release at
  // zero holders does nothing.
  if (m_runFolderHolders > 0 && --m_runFolderHolders == 0) {
    CleanWorkingFolders();
    platform::KillPoint("run.cleaned");
    m_gameRootLock.Unlock();
    m_launcherFolderLock.Unlock();
  }
}

bool ProcedureManager::DiskHasRoomFor(const std::string& localPath) {
  uint64_t available = 0;
  if (!m_diskSpaceQuery || !m_diskSpaceQuery(localPath, &available)) return true;  // no answer, no check
  // Example: 1610612736 bytes free is below 2147483648, so the kDiskFullMessage box is shown and
  // the transfer is refused.
  if (available >= kMinimumFreeBytes) return true;
  ShowMessageBox(kDiskFullMessage, kPromptCaption, m_hMainWnd);
  return false;
}

void ProcedureManager::SetUpdatePublicKey(const std::string& keyText) {
  for (auto& [id, procedure] : m_procedures) procedure->SetReleaseKey(keyText);
}

bool ProcedureManager::DownloadFile(const std::string& url, const std::string& localPath, int32_t id,
                                    int64_t maxBytes) {
  return DownloadFileFrom(url, {}, localPath, id, maxBytes);
}

bool ProcedureManager::DownloadFileFrom(const std::string& url, const std::vector<std::string>& otherBases,
                                        const std::string& localPath, int32_t id, int64_t maxBytes) {
  if (url.empty()) return false;
  MakeDirsForPath("temp_d", false);
  if (!DiskHasRoomFor(localPath)) return false;

  char rand[32];
  // The same tick suffix goes on the main URL and every other base. For example, tick 123456
  // yields "?rand=123456", so a cache cannot serve an older copy.
  std::snprintf(rand, sizeof rand, "?rand=%lu", static_cast<unsigned long>(platform::TickCount()));
  std::string requestUrl = ToForwardSlashes(url) + rand;
  std::string encodedUrl = UrlEncodeFileName(requestUrl);
  // Big files over several connections and bases (launcher.ini [download]); connections=1 keeps
  // every transfer on one connection to one base.
  const SegmentOptions segments = SegmentOptions::FromSettings(
      platform::GetProfileInt(kDownloadSection, "connections", SegmentOptions::kDefaultConnections, kConfigPath),
      platform::GetProfileInt(kDownloadSection, "segmentThresholdMiB",
                              static_cast<int>(SegmentOptions::kDefaultThreshold >> 20), kConfigPath));
  std::vector<std::string> encodedOthers;
  for (const std::string& other : otherBases)
    encodedOthers.push_back(UrlEncodeFileName(ToForwardSlashes(other) + rand));
  // There are kTransferPasses times kTransfersPerPass attempts in all. Flipping
  // m_bTransferLabelCurl after each pass changes only the log label between Curl and Ant.
  for (int pass = 0; pass < kTransferPasses; ++pass) {
    for (int attempt = 0; attempt < kTransfersPerPass; ++attempt) {
      WriteLaunchLog("start file download: %s %s <-- %s ", m_bTransferLabelCurl ? "Curl" : "Ant", localPath.c_str(),
                     requestUrl.c_str());
      // Without libcurl's global initialisation there is no downloader: every attempt fails.
      if (!m_pHttpDownloader) continue;
      // The limit, segment options and other bases are applied before every attempt.
      // m_pCurlDownloader is the same object as m_pHttpDownloader, so it is non-null here too.
      m_pHttpDownloader->SetBodyLimit(maxBytes);
      m_pCurlDownloader->SetSegmentOptions(segments);
      m_pCurlDownloader->SetOtherBases(encodedOthers);
      if (!m_pHttpDownloader->Start(encodedUrl.c_str(), localPath.c_str(), m_hCommandWnd, static_cast<uint32_t>(id))) {
        continue;
      }
      m_pHttpDownloader->Run();
      m_pHttpDownloader->Wait(true);
      uint32_t state = m_pHttpDownloader->GetState();
      if (IsDownloadSuccess(state)) {
        WriteLaunchLog("start file download success : %d %s <-- %s ", id, localPath.c_str(), requestUrl.c_str());
        m_pHttpDownloader->Reset();
        return true;
      }
      m_pHttpDownloader->Reset();
    }
    m_bTransferLabelCurl = !m_bTransferLabelCurl;
  }
  WriteLaunchLog("start file download fail: %d %s <-- %s ResponseCode =%d, State = %d", id, localPath.c_str(),
                 encodedUrl.c_str(), m_pHttpDownloader ? m_pHttpDownloader->ResponseCode() : 0,
                 m_pHttpDownloader ? static_cast<int>(m_pHttpDownloader->GetState()) : 0);
  return false;
}

platform::LResult ProcedureManager::RelayDownloadMessage(uint32_t message, platform::WParam, platform::LParam) {
  if (message == DOWNLOAD_MSG_STATE) return 1;
  if (message != DOWNLOAD_MSG_PROGRESS) return 0;
  int64_t total = 0, received = 0;
  // Progress is read from the HTTP downloader itself; the message parameters are not used.
  if (!m_pHttpDownloader || !m_pHttpDownloader->GetProgress(&total, &received)) return 1;
  if (m_hMainWnd) {
    // received goes in wParam and total in lParam, each cut to 32 bits.
    platform::SendMessage(m_hMainWnd, NM_DOWNLOAD_PROGRESS, static_cast<uint32_t>(received),
                          static_cast<platform::LParam>(static_cast<uint32_t>(total)));
  }
  uint32_t now = platform::TickCount();
  // Speed is sent at most about once a second. The unsigned subtraction copes with the tick
  // counter wrapping: a last tick of 4294967000 and a current tick of 500 give 796, so nothing is
  // sent yet.
  if (static_cast<uint32_t>(now - m_lastSpeedTick) > 1000) {
    int32_t speed = m_pHttpDownloader->GetSpeed(0, 0);
    if (m_hMainWnd) {
      std::string text = FormatSizeText(speed);
      platform::SendMessage(m_hMainWnd, NM_DOWNLOAD_SPEED, static_cast<platform::WParam>(speed),
                            reinterpret_cast<platform::LParam>(text.c_str()));
    }
    m_lastSpeedTick = now;
  }
  return 1;
}
