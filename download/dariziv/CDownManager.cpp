#include "download/dariziv/CDownManager.h"

#include <algorithm>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "download/CAutoDownload_Curl.h"
#include "download/dariziv/CDariZiv.h"
#include "download/dariziv/Texts.h"
#include "download/dariziv/Trace.h"
#include "download/dariziv/UrlParts.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/files.h"
#include "platform/message_window.h"

namespace DARIZIV {

namespace {
constexpr const char* kSourceName = "AutoDownload_DariZiv";
constexpr size_t kMaxUrl = 2083;
constexpr size_t kMaxPath = 259;
}  // namespace

CDownManager::CDownManager() = default;

CDownManager::~CDownManager() {
  DetachOwner();
  m_pool.Shutdown();
}

void CDownManager::StoreState(int32_t state) {
  m_nState = state;
  m_nCoarseState = CoarseStateOfManager(state);
}

void CDownManager::SetState(int32_t state) {
  StoreState(state);
  Report(DOWN_EVENT_STATE, m_nCoarseState, state);
}

void CDownManager::Report(int kind, intptr_t first, intptr_t second) {
  DownEventCallback callback;
  void* owner;
  {
    std::lock_guard<std::mutex> lock(m_ownerLock);
    callback = m_pfnEvent;
    owner = m_pOwner;
    if (callback == nullptr) return;
    ++m_nDelivering;
  }
  callback(owner, kind, first, second);
  std::lock_guard<std::mutex> lock(m_ownerLock);
  --m_nDelivering;
}

void CDownManager::ReportText(int index, const std::string& text) {
  Report(DOWN_EVENT_TEXT, index, reinterpret_cast<intptr_t>(text.c_str()));
}

void CDownManager::DetachOwner() {
  {
    std::lock_guard<std::mutex> lock(m_ownerLock);
    m_pfnEvent = nullptr;
    m_pOwner = nullptr;
    if (m_nDelivering == 0) return;
  }
  // Inside the handler of a sent message the event being delivered may be that very message,
  // which cannot end before this returns.
  if (platform::InSendMessage()) return;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_ownerLock);
      if (m_nDelivering == 0) return;
    }
    platform::ProcessPendingMessages();
    platform::SleepMs(1);
  }
}

bool CDownManager::Start(const char* url, const char* path, void* owner, DownEventCallback callback) {
  std::lock_guard<std::recursive_mutex> reactions(m_lock);
  if (m_nCoarseState == COARSE_WORKING) return false;  // one download at a time
  std::string urlText = url ? url : "";
  std::string pathText = path ? path : "";
  m_strUrl = urlText.substr(0, kMaxUrl);
  m_strPath = pathText.substr(0, kMaxPath);
  {
    std::lock_guard<std::mutex> lock(m_ownerLock);
    m_pOwner = owner;
    m_pfnEvent = callback;
  }
  {
    std::lock_guard<std::mutex> lock(m_tableLock);
    m_bStopRequested = false;
  }
  m_nSegmentCount = 0;
  m_nTotalSize = 0;
  m_nDownloaded = 0;
  m_nSpeed = 0;
  m_bEnded = false;
  m_evDone.Reset();

  // A longer text would name another file or resource; it is refused rather than cut.
  if (urlText.empty() || pathText.empty() || urlText.size() > kMaxUrl || pathText.size() > kMaxPath) {
    SetState(MANAGER_REJECTED);
    return false;
  }
  UrlParts parts;
  if (!ParseUrl(m_strUrl, &parts) || parts.scheme < 1 || parts.scheme > 7) {
    SetState(MANAGER_REJECTED);
    return false;
  }
  SetState(MANAGER_PREPARED);
  m_strTempBase = CAutoDownload_Curl::TempFileNameFor(m_strPath);
  m_pool.Start();
  return true;
}

void CDownManager::Run() {
  std::lock_guard<std::recursive_mutex> reactions(m_lock);
  if (m_nState != MANAGER_PREPARED) return;
  Segment& segment = m_segments[0];
  segment.beginBlock = 0;
  segment.endBlock = 0;
  segment.partFile = m_strTempBase + ".0";
  auto* request = new CDariZiv(0);
  bool accepted = request->SetParams(m_strUrl, segment.partFile, this);
  // The state is set before the segment is queued, so that its reports always come after it.
  SetState(MANAGER_QUEUED);
  {
    std::lock_guard<std::mutex> lock(m_tableLock);
    segment.request = request;
    if (m_bStopRequested) request->SetStopFlag();
  }
  Report(DOWN_EVENT_SEGMENT, 0, reinterpret_cast<intptr_t>(request));
  if (!accepted || !m_pool.Enqueue(request)) {
    EndSegment(0);
    delete request;
    OnAntWorkFailed(0);
  }
}

void CDownManager::Stop() {
  std::lock_guard<std::mutex> lock(m_tableLock);
  m_bStopRequested = true;
  for (Segment& segment : m_segments) {
    if (segment.request) segment.request->SetStopFlag();
  }
}

bool CDownManager::Wait(bool block) {
  // A zero-time wait consumes the signal: only the first look after the end answers true.
  if (!block) return m_evDone.Wait(0);
  // The blocking wait also knows an end whose signal a zero-time wait consumed already, so
  // that it cannot wait for a signal that will never come again.
  for (;;) {
    if (m_evDone.Wait(5) || m_bEnded) return true;
    if (m_nState <= MANAGER_REJECTED) return false;  // nothing queued: nothing will end
    platform::ProcessPendingMessages();
  }
}

void CDownManager::EndSegment(int index) {
  std::lock_guard<std::mutex> lock(m_tableLock);
  m_segments[index].request = nullptr;
}

int32_t CDownManager::OnAntNotify(CDariZiv* segment) {
  std::lock_guard<std::recursive_mutex> reactions(m_lock);
  int index = segment->Index();
  int32_t downState = segment->DownState();
  switch (segment->CoarseState()) {
    case COARSE_IDLE:
      if (downState == DOWN_STATE_PARAMS_ACCEPTED) ReportText(index, TextInitialised());
      break;
    case COARSE_WORKING:
      switch (downState) {
        case DOWN_STATE_RESOLVING:
          SetState(MANAGER_RESOLVING);
          ReportText(index, TextResolvingPrefix() + segment->HostName() + "...");
          break;
        case DOWN_STATE_CONNECTING:
          ReportText(index, TextConnectingPrefix() + segment->HostName() + "...");
          break;
        case DOWN_STATE_CONNECTED:
          ReportText(index, TextConnected());
          break;
        case DOWN_STATE_REDIRECTED:
          ReportText(index, TextRedirected());
          break;
        case DOWN_STATE_HEADERS_READ:
          m_nTotalSize = segment->FileSize();
          m_nSegmentCount = 1;
          m_dwBeginTickCount = platform::TickCount();
          Trace(index, kTraceInfo, "BeginTickCount: %d", static_cast<int>(m_dwBeginTickCount));
          Report(DOWN_EVENT_BEGAN, static_cast<uint32_t>(m_nTotalSize), m_nSegmentCount);
          break;
        case DOWN_STATE_RECEIVING: {
          if (segment->Received() == 0) ReportText(index, TextDownloadBegins());
          // Counted in whole blocks: the figure runs ahead of the bytes by up to a block.
          m_nDownloaded = std::min<int64_t>(m_nDownloaded + kBlockSize, m_nTotalSize);
          uint32_t elapsed = platform::TickCount() - m_dwBeginTickCount;
          m_nSpeed = elapsed == 0 ? 0 : static_cast<int32_t>(static_cast<double>(m_nDownloaded) / (elapsed / 1000.0));
          int64_t position = m_segments[index].beginBlock * kBlockSize + segment->Received();
          Report(DOWN_EVENT_PROGRESS, index, static_cast<uint32_t>(position));
          break;
        }
        default:
          break;
      }
      break;
    case COARSE_SUCCEEDED:
      EndSegment(index);
      Trace(index, kTraceError, "Ant Over:%d", index);
      OnAntWorkOver(index);
      ReportText(index, TextDownloadEnded());
      break;
    case COARSE_FAILED:
      EndSegment(index);
      if (downState != DOWN_STATE_STOPPED) {
        // The run log has one line per event: the message's own line ends are dropped.
        std::string message = segment->Message();
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        WriteLaunchLog("FILE =%s, Line =%d,DownFile Error Ant[%d] DownState =%d StatusCode =%d %s", kSourceName,
                       __LINE__, index, downState, segment->StatusCode(), message.c_str());
      }
      OnAntWorkFailed(index);
      ReportText(index, TextDownloadFailed());
      break;
    default:
      break;
  }
  return VERDICT_CONTINUE;
}

void CDownManager::OnAntWorkOver(int index) {
  std::lock_guard<std::recursive_mutex> reactions(m_lock);
  if (m_nCoarseState == COARSE_SUCCEEDED || m_nCoarseState == COARSE_FAILED) return;
  const Segment& segment = m_segments[index];
  Trace(index, kTraceError, "OnAntWorkOver[%d] [%d,%d)", index, static_cast<int>(segment.beginBlock),
        static_cast<int>(segment.endBlock));
  if (m_nSegmentCount != 1 || m_bPlacing) return;
  m_bPlacing = true;
  // Moving gives the same result as copying and deleting the part file, and never leaves a
  // half-written destination; only a destination on another file system (or a read-only one,
  // whose attribute the copy clears) takes the copy.
  bool placed = platform::MoveFileIntoPlace(segment.partFile, m_strPath);
  int error = 0;
  if (!placed) {
    placed = CopyFileOver(segment.partFile, m_strPath);
    error = platform::LastError();
  }
  m_bPlacing = false;
  if (!placed) {
    WriteLaunchLog("FILE =%s, Line =%d,DownFile Error MoveFile Error ErrorCode =%d", kSourceName, __LINE__, error);
  }
  StoreState(placed ? MANAGER_PLACED : MANAGER_NOT_CREATED);
  platform::DeleteFile(segment.partFile);
  Report(DOWN_EVENT_STATE, m_nCoarseState, m_nState);
  SignalDone();
}

void CDownManager::OnAntWorkFailed(int index) {
  std::lock_guard<std::recursive_mutex> reactions(m_lock);
  if (m_nCoarseState == COARSE_SUCCEEDED || m_nCoarseState == COARSE_FAILED) return;
  const Segment& segment = m_segments[index];
  Trace(index, kTraceError, "OnAntWorkFailed[%d] [%d,%d)", index, static_cast<int>(segment.beginBlock),
        static_cast<int>(segment.endBlock));
  // The destination goes first, so that the final state is only seen once it is gone.
  platform::DeleteFile(m_strPath);
  StoreState(MANAGER_FAILED);
  Report(DOWN_EVENT_STATE, m_nCoarseState, m_nState);
  SignalDone();
}

void CDownManager::SignalDone() {
  m_bEnded = true;
  m_evDone.Set();
}

}  // namespace DARIZIV
