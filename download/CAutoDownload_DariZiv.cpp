/*
 * Adapts a CDownManager to the downloader interface. Every call copies the current manager pointer
 * under m_managerLock through Manager, so a manager swapped out by Reset stays alive until that
 * call ends. Start hands the manager this object as owner and OnManagerEvent as its callback, and
 * manager states reach ChangeState through ReportedCodeOf. Stop, Reset and the destructor detach
 * the owner, so no event reaches this object afterwards.
 */
#include "download/CAutoDownload_DariZiv.h"

#include <thread>

#include "download/dariziv/CDownManager.h"
#include "platform/clock.h"
#include "platform/message_window.h"

using DARIZIV::CDownManager;

CAutoDownload_DariZiv::CAutoDownload_DariZiv() : m_pManager(std::make_shared<CDownManager>()) {}

// Other holders may keep the manager alive after this object is gone. It is stopped and detached
// here, and the detach waits for an event still being delivered unless this runs inside a sent
// message.
CAutoDownload_DariZiv::~CAutoDownload_DariZiv() {
  std::shared_ptr<CDownManager> manager = Manager();
  manager->Stop();
  manager->DetachOwner();
}

std::shared_ptr<CDownManager> CAutoDownload_DariZiv::Manager() const {
  std::lock_guard<std::mutex> lock(m_managerLock);
  return m_pManager;
}

// Any state not named here reads as idle, so callers only ever see DOWNLOAD_STATE codes.
uint32_t CAutoDownload_DariZiv::ReportedCodeOf(int32_t managerState) {
  switch (managerState) {
    case DARIZIV::MANAGER_CONSTRUCTED:
      return DOWNLOAD_STATE_IDLE;
    case DARIZIV::MANAGER_PREPARED:
      return DOWNLOAD_STATE_PREPARED;
    case DARIZIV::MANAGER_REJECTED:
      return DOWNLOAD_STATE_START_FAILED;
    case DARIZIV::MANAGER_QUEUED:
    case DARIZIV::MANAGER_RESOLVING:
      return DOWNLOAD_STATE_RUNNING;
    case DARIZIV::MANAGER_JOINING:
      return DOWNLOAD_STATE_JOINING;
    case DARIZIV::MANAGER_PLACED:
      return DOWNLOAD_STATE_SUCCESS;
    case DARIZIV::MANAGER_NOT_CREATED:
      return DOWNLOAD_STATE_NOT_PLACED;
    case DARIZIV::MANAGER_FAILED:
      return DOWNLOAD_STATE_FAILED;
    default:
      return DOWNLOAD_STATE_IDLE;
  }
}

uint32_t CAutoDownload_DariZiv::GetState() {
  return ReportedCodeOf(Manager()->State());
}

bool CAutoDownload_DariZiv::GetProgress(int64_t* total, int64_t* received) {
  std::shared_ptr<CDownManager> manager = Manager();
  // This relies on the order of the reported codes: idle, prepared and start-failed lie below
  // running, while joining and the end states lie above it.
  if (ReportedCodeOf(manager->State()) < DOWNLOAD_STATE_RUNNING) return false;
  *total = manager->TotalSize();
  *received = manager->Downloaded();
  // A total of 0 means no length is known, so the answer is false even though both values were
  // filled in.
  return *total != 0;
}

int32_t CAutoDownload_DariZiv::GetSpeed(uint32_t, uint32_t) {
  return Manager()->Speed();
}

bool CAutoDownload_DariZiv::Start(const char* url, const char* localPath, platform::WindowHandle notifyWindow,
                                  uint32_t messageId) {
  if (IsDownloadRunning(GetState())) return false;
  m_binding->url = url ? url : "";
  m_binding->localPath = localPath ? localPath : "";
  m_binding->notifyWindow = notifyWindow;
  m_binding->messageId = messageId;
  // The raw pointers are passed on, and the manager turns a null one into an empty text and
  // rejects it.
  return Manager()->Start(url, localPath, this, &CAutoDownload_DariZiv::OnManagerEvent);
}

void CAutoDownload_DariZiv::Run() {
  // Manager Run only queues the segment, so the state pushed afterwards is queued, or failed when
  // the segment could not be queued.
  if (GetState() != DOWNLOAD_STATE_PREPARED) return;
  Manager()->Run();
  ChangeState(GetState());
}

void CAutoDownload_DariZiv::Stop() {
  // A download that is idle or has ended is left alone, so the idle state set below never covers
  // up a final outcome.
  if (!IsDownloadRunning(GetState())) return;
  std::shared_ptr<CDownManager> manager = Manager();
  manager->Stop();
  // The owner learns the outcome from GetState after Wait; the window hears nothing more.
  manager->DetachOwner();
  ChangeState(DOWNLOAD_STATE_IDLE);
}

void CAutoDownload_DariZiv::Reset() {
  Stop();
  std::shared_ptr<CDownManager> old;
  {
    std::lock_guard<std::mutex> lock(m_managerLock);
    // From here on, later Manager calls get the fresh manager, while earlier callers keep the old
    // one through their copies.
    old = std::move(m_pManager);
    m_pManager = std::make_shared<CDownManager>();
  }
  // It is detached again because Stop returns early when the download is not running.
  old->DetachOwner();
  if (platform::InSendMessage()) {
    // Called from a notification handler: the old worker may be waiting for this very handler,
    // so the old manager is finished on a thread of its own instead of here.
    std::thread([finished = std::move(old)]() mutable { finished.reset(); }).detach();
    ChangeState(DOWNLOAD_STATE_IDLE);
    return;
  }
  // A call on another thread may still hold the old manager for a moment; the last holder must
  // be this thread, whose destruction of it waits for its worker.
  while (old.use_count() > 1) {
    platform::ProcessPendingMessages();
    platform::SleepMs(1);
  }
  // Dropping the last reference runs ~CDownManager here, which shuts down the old pool.
  old.reset();
  ChangeState(DOWNLOAD_STATE_IDLE);
}

// Only the current manager is waited on. After Reset that is the fresh one, whose blocking wait
// returns false after one short wait because its state is not above rejected.
bool CAutoDownload_DariZiv::Wait(bool block) {
  return Manager()->Wait(block);
}

// For a state event, first carries the coarse state and second the manager state. Text, segment
// and began events are ignored here.
void CAutoDownload_DariZiv::OnManagerEvent(void* owner, int kind, intptr_t, intptr_t second) {
  auto* self = static_cast<CAutoDownload_DariZiv*>(owner);
  switch (kind) {
    case DARIZIV::DOWN_EVENT_STATE:
      self->ChangeState(ReportedCodeOf(static_cast<int32_t>(second)));
      break;
    case DARIZIV::DOWN_EVENT_PROGRESS:
      self->NotifyProgress();
      break;
    default:
      break;
  }
}
