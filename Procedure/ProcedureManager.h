// The one manager of the procedures: creates them and the downloaders, runs each started
// procedure on a worker thread, relays download progress to the main window, and offers every
// procedure the download routine with its disk check, cache-busting and six attempts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Procedure/ProcedureBase.h"
#include "platform/event.h"
#include "platform/folder_lock.h"
#include "platform/message_window.h"

class CAutoDownload;
class CAutoDownload_Curl;
class ProcedureSelfPatch;
class ProcedureGameRepair;
class ProcedureGamePatch;
class ProcedureGameInstall;

class ProcedureManager : public ProcedureHost {
 public:
  ProcedureManager();
  // The launcher's process ends without destroying its manager, so a running worker is never
  // waited for there; a manager destroyed otherwise (tests, tools) asks its workers to stop and
  // waits a bounded time for them, then destroys the procedures and downloaders it owns.
  ~ProcedureManager() override;
  ProcedureManager(const ProcedureManager&) = delete;
  ProcedureManager& operator=(const ProcedureManager&) = delete;

  // The process-wide manager of the launcher.
  static ProcedureManager& Instance();

  void Init(platform::WindowHandle mainWindow);
  bool StartSelfPatch();
  bool StartGamePatch(const std::string& url);
  bool StartGameRepair(const std::string& url);
  bool StartGameInstall(const std::string& url);

  // The main window takes NM_REPAIR_FILES_CHECKED: repair runs report intact files in batches.
  void SetRepairBatching(bool batched);

  bool DownloadFile(const std::string& url, const std::string& localPath, int32_t id, int64_t maxBytes = -1) override;
  bool DownloadFileFrom(const std::string& url, const std::vector<std::string>& otherBases,
                        const std::string& localPath, int32_t id, int64_t maxBytes = -1) override;
  // Every procedure accepts only releases signed with this minisign public key (the built-in
  // QM_UPDATE_PUBLIC_KEY is set by the constructor; tests set their own).
  void SetUpdatePublicKey(const std::string& keyText);
  void WorkerFinishing() override;

  // Answers the free space available to the caller on the disk of a path; tests replace it.
  using DiskSpaceQuery = std::function<bool(const std::string& path, uint64_t* available)>;
  void SetDiskSpaceQuery(DiskSpaceQuery query) { m_diskSpaceQuery = std::move(query); }

  ProcedureBase* GetProcedure(int32_t id);
  CAutoDownload* HttpDownloader() { return m_pHttpDownloader; }
  platform::WindowHandle CommandWindow() const { return m_hCommandWnd; }
  // True while a worker still works outside its final notification.
  bool WorkerBusy();
  // True while any worker thread has not ended.
  bool WorkerAlive();
  // The result code of the last procedure that returned from its run (-1 before any).
  int32_t LastResult() const { return m_lastResult; }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> ended{false};
    std::atomic<bool> finishing{false};
  };

  bool StartWorker(ProcedureBase* procedure);
  void WorkerMain(ProcedureBase* procedure, Worker* self);
  platform::LResult RelayDownloadMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  bool DiskHasRoomFor(const std::string& localPath);
  // One run at a time in the launcher folder and the game root, across processes: false when
  // another run holds either. The first holder also completes a step left half applied.
  bool AcquireRunFolders();
  void ReleaseRunFolders();

  platform::WindowHandle m_hMainWnd = 0;
  platform::WindowHandle m_hCommandWnd = 0;
  std::unique_ptr<platform::Event> m_hStopEvent;
  std::map<int32_t, std::unique_ptr<ProcedureBase>> m_procedures;
  std::vector<std::unique_ptr<CAutoDownload>> m_downloaders;
  CAutoDownload* m_pHttpDownloader = nullptr;       // one of m_downloaders; null without libcurl
  CAutoDownload_Curl* m_pCurlDownloader = nullptr;  // the same object
  bool m_bTransferLabelCurl = true;
  uint32_t m_lastSpeedTick = 0;
  std::mutex m_workersMutex;
  std::vector<std::shared_ptr<Worker>> m_workers;  // the last one is the current worker
  DiskSpaceQuery m_diskSpaceQuery;
  // How long the teardown waits for running workers after signalling the stop event.
  uint32_t m_teardownWaitMs = 10000;
  std::atomic<int32_t> m_lastResult{-1};
  std::mutex m_runFoldersMutex;
  int m_runFolderHolders = 0;  // workers of this manager inside a run
  platform::FolderLock m_launcherFolderLock;
  platform::FolderLock m_gameRootLock;
};
