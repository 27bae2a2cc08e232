#include "download/CAutoDownload_Curl.h"

#include <cinttypes>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "download/transfer/MultiSourceTransfer.h"
#include "download/transfer/ResumeRecord.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/files.h"

namespace {
constexpr const char* kSourceName = "AutoDownload_Curl";
constexpr uint32_t kSampleIntervalMs = 1000;
// libcurl's default receive buffer (16 KiB) costs a recv, a poll and a progress call for every
// 16 KiB; a larger one lets the socket hand over what it holds in one call (curl's own tool
// uses 100 KiB).
constexpr long kReceiveBufferBytes = 512 * 1024;
// The window reads the same sample until the next one is taken (once a second), so telling it
// more often than this only costs a round trip to its thread for every block received.
constexpr uint32_t kNotifyIntervalMs = 100;
}  // namespace

CAutoDownload_Curl::CAutoDownload_Curl() = default;

CAutoDownload_Curl::~CAutoDownload_Curl() {
  CloseTransfer();
}

uint32_t CAutoDownload_Curl::GetState() {
  return m_binding->lastState.load(std::memory_order_relaxed);
}

bool CAutoDownload_Curl::GetProgress(int64_t* total, int64_t* received) {
  if (GetState() < DOWNLOAD_STATE_RUNNING) return false;
  *total = m_nTotal.load(std::memory_order_relaxed);
  *received = m_nReceived.load(std::memory_order_relaxed);
  return *total != 0;
}

int32_t CAutoDownload_Curl::GetSpeed(uint32_t, uint32_t) {
  return m_nSpeed.load(std::memory_order_relaxed);
}

std::string CAutoDownload_Curl::TempFileNameFor(const std::string& localPath) {
  size_t separator = LastPathSeparator(localPath);
  std::string name = separator == std::string::npos ? localPath : localPath.substr(separator + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return "temp_d/~Rv.temp." + name;
}

bool CAutoDownload_Curl::Start(const char* url, const char* localPath, platform::WindowHandle notifyWindow,
                               uint32_t messageId) {
  // A running transfer keeps its handle and file; also while a stopped Run is still unwinding.
  if (IsDownloadRunning(GetState()) || m_bInRun.load()) return false;
  // Whatever an earlier Start prepared without a Run is closed first, so nothing leaks.
  CloseTransfer();
  if (url == nullptr || *url == '\0' || localPath == nullptr || *localPath == '\0') {
    ChangeState(DOWNLOAD_STATE_START_FAILED);
    return false;
  }
  m_binding->url = url;
  m_binding->localPath = localPath;
  m_binding->notifyWindow = notifyWindow;
  m_binding->messageId = messageId;
  m_strTempFile = TempFileNameFor(localPath);
  // Not truncated here: what an interrupted transfer left may be continued by Run.
  if (!m_tempFile.Open(m_strTempFile, false)) {
    ChangeState(DOWNLOAD_STATE_START_FAILED);
    return false;
  }
  ChangeState(DOWNLOAD_STATE_PREPARED);
  return true;
}

void CAutoDownload_Curl::Run() {
  if (GetState() != DOWNLOAD_STATE_PREPARED || !m_tempFile.IsOpen()) return;
  m_bInRun = true;
  m_bNotified = false;
  ChangeState(DOWNLOAD_STATE_RUNNING);
  std::vector<std::string> urls{m_binding->url};
  if (m_segments.connections > 1) urls.insert(urls.end(), m_otherBases.begin(), m_otherBases.end());
  ::TransferLimits limits;
  limits.lowSpeedLimit = m_limits.lowSpeedLimit;
  limits.lowSpeedTime = m_limits.lowSpeedTime;
  limits.connectTimeout = m_limits.connectTimeout;
  limits.timeout = m_limits.timeout;
  limits.maxBytes = m_nBodyLimit;
  limits.receiveBuffer = kReceiveBufferBytes;
  TransferOutcome outcome;
  {
    MultiSourceTransfer transfer(urls, &m_tempFile, ResumeRecord::PathFor(m_strTempFile), m_segments, limits);
    outcome = transfer.Run([this](int64_t total, int64_t received) { return OnProgress(total, received) == 0; });
    const MultiSourceTransfer::Counters& counters = transfer.counters();
    if (outcome.resumed) {
      WriteLaunchLog("download resumed: %s kept %" PRId64 " of %" PRId64 " bytes", m_binding->localPath.c_str(),
                     outcome.keptBytes, outcome.announced);
    }
    if (counters.connectionsStarted > 1) {
      WriteLaunchLog("download over %d connections (%d failed, %d bases dropped): %s", counters.connectionsStarted,
                     counters.connectionsFailed, counters.basesDropped, m_binding->localPath.c_str());
    }
  }
  m_nResponseCode = static_cast<int32_t>(outcome.responseCode);
  const int64_t announced = outcome.announced;
  const long responseCode = outcome.responseCode;
  if (outcome.kind != TransferOutcome::kComplete) {
    CloseTransfer();
    EndRun(DOWNLOAD_STATE_FAILED);
    return;
  }
  // A failed close (a full disk) leaves a short file, which the length check catches.
  CloseTransfer();
  if (responseCode != 200 && responseCode != 206) {
    EndRun(DOWNLOAD_STATE_FAILED);  // the error body stays in the temporary file
    return;
  }

  // The whole 64-bit size is compared, so bodies of 2 GiB and more are placed as well.
  int64_t size = platform::FileSize(m_strTempFile);
  if (size < 0) {
    WriteLaunchLog("FILE =%s, Line =%d,DownFile Error GetFileSize Error ErrorCode =%d", kSourceName, __LINE__,
                   platform::LastError());
    EndRun(DOWNLOAD_STATE_NOT_PLACED);
  } else if (size != static_cast<int64_t>(announced)) {
    WriteLaunchLog("file len not mate httpLen = %" PRId64 ",downedlen = %" PRId64, static_cast<int64_t>(announced),
                   size);
    EndRun(DOWNLOAD_STATE_BAD_LENGTH);
  } else {
    int error = 0;
    if (PlaceTempFile(&error)) {
      EndRun(DOWNLOAD_STATE_SUCCESS);
    } else {
      WriteLaunchLog("FILE =%s, Line =%d,DownFile Error MoveFile Error ErrorCode =%d", kSourceName, 210, error);
      EndRun(DOWNLOAD_STATE_NOT_PLACED);
    }
  }
}

bool CAutoDownload_Curl::PlaceTempFile(int* error) {
  // Moving the body over the destination gives the same file as copying it there and deleting
  // the temporary file, without writing the body a second time. A destination on another file
  // system (or a read-only one, whose attribute the copy clears) takes the copy.
  if (platform::MoveFileIntoPlace(m_strTempFile, m_binding->localPath)) return true;
  bool copied = CopyFileOver(m_strTempFile, m_binding->localPath);
  *error = platform::LastError();
  platform::DeleteFile(m_strTempFile);
  return copied;
}

void CAutoDownload_Curl::EndRun(uint32_t finalState) {
  m_bInRun = false;
  ChangeState(finalState);
}

void CAutoDownload_Curl::Stop() {
  ChangeState(DOWNLOAD_STATE_IDLE);
}

void CAutoDownload_Curl::Reset() {
  Stop();
  if (!m_bInRun.load()) {
    CloseTransfer();
    m_otherBases.clear();
  }
}

int CAutoDownload_Curl::OnProgress(int64_t total, int64_t received) {
  if (GetState() < DOWNLOAD_STATE_RUNNING) return 1;  // stopped: libcurl aborts the transfer
  if (total != 0 && received != 0) {
    TakeSample(total, received);
    uint32_t now = platform::TickCount();
    if (!m_bNotified || now - m_dwNotifyTime >= kNotifyIntervalMs || received == total) {
      m_bNotified = true;
      m_dwNotifyTime = now;
      NotifyProgress();
    }
  }
  return 0;
}

void CAutoDownload_Curl::TakeSample(int64_t total, int64_t received) {
  uint32_t now = platform::TickCount();
  uint32_t sampleTime = m_dwSampleTime.load(std::memory_order_relaxed);
  if (sampleTime == 0) {
    m_dwSampleTime = now;
    m_nTotal = total;
    m_nReceived = received;
    return;
  }
  uint32_t elapsed = now - sampleTime;  // wraps like the tick count
  if (elapsed <= kSampleIntervalMs) return;
  int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(received - m_nReceived.load()));
  double speed = delta / (elapsed / 1000.0);
  m_nSpeed = speed > 0 ? static_cast<int32_t>(speed) : 0;
  m_dwSampleTime = now;
  m_nTotal = total;
  m_nReceived = received;
}

void CAutoDownload_Curl::CloseTransfer() {
  m_tempFile.Close();
}
