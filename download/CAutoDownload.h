// The downloader interface shared by every transfer of the launcher: bind a download to a URL, a
// destination file and a window, run it, read back one state code. While it runs, the
// downloader tells the bound window about state changes and new progress by synchronous
// window messages; the receiver reads state, progress and speed back through this interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/message_window.h"

// Notifications: wParam is the message identifier given to Start, lParam the address of the
// downloader (a CAutoDownload*).
constexpr uint32_t DOWNLOAD_MSG_STATE = 0x3401;     // the state code changed
constexpr uint32_t DOWNLOAD_MSG_PROGRESS = 0x3402;  // new progress is known

// State codes: the high 16 bits are the class (0 idle, 1 running, 2 success, 3 failure).
constexpr uint32_t DOWNLOAD_STATE_IDLE = 0;              // nothing prepared, or stopped
constexpr uint32_t DOWNLOAD_STATE_PREPARED = 1;          // Start succeeded, Run may follow
constexpr uint32_t DOWNLOAD_STATE_START_FAILED = 2;      // Start failed
constexpr uint32_t DOWNLOAD_STATE_RUNNING = 0x10000;     // transfer in progress
constexpr uint32_t DOWNLOAD_STATE_JOINING = 0x10002;     // part files are being joined (segmented)
constexpr uint32_t DOWNLOAD_STATE_SUCCESS = 0x20000;     // the destination holds the body
constexpr uint32_t DOWNLOAD_STATE_FAILED = 0x30000;      // transfer error, or HTTP status not 200
constexpr uint32_t DOWNLOAD_STATE_NOT_PLACED = 0x30003;  // body downloaded but not placed
constexpr uint32_t DOWNLOAD_STATE_BAD_LENGTH = 0x30004;  // size differs from the announced length

// Callers test the class only.
inline bool IsDownloadRunning(uint32_t state) {
  return state >= 0x10000 && state < 0x20000;
}
inline bool IsDownloadSuccess(uint32_t state) {
  return state >= 0x20000 && state < 0x30000;
}

// Kind codes returned by GetKind.
constexpr int DOWNLOAD_KIND_DARIZIV = 0;
constexpr int DOWNLOAD_KIND_CURL = 2;

// Where a download reports to and what it fetches; owned by the downloader.
struct DownloadBinding {
  platform::WindowHandle notifyWindow = 0;  // 0: no notifications
  // The current state for the HTTP downloader. Stop may write it from any thread.
  std::atomic<uint32_t> lastState{DOWNLOAD_STATE_IDLE};
  uint32_t messageId = 0;  // passed back as wParam of every notification
  std::string url;
  std::string localPath;  // the destination file
};

class CAutoDownload {
 public:
  CAutoDownload();
  virtual int GetKind() = 0;
  virtual uint32_t GetState() = 0;
  // False, with nothing written, while the state is below the running class; otherwise writes
  // both and is true when total is not zero.
  virtual bool GetProgress(int64_t* total, int64_t* received) = 0;
  // Bytes per second; both arguments are ignored (callers pass 0, 0).
  virtual int32_t GetSpeed(uint32_t reserved1, uint32_t reserved2) = 0;
  // Prepares a download (state 1). url and path may be null or empty (then it fails).
  virtual bool Start(const char* url, const char* localPath, platform::WindowHandle notifyWindow,
                     uint32_t messageId) = 0;
  // Ends any transfer and leaves the object idle, ready for a new Start.
  virtual void Reset() = 0;
  // Runs a prepared download; does nothing in any other state.
  virtual void Run() = 0;
  // Cancels a running transfer; may be called from any thread.
  virtual void Stop() = 0;
  // True when the transfer has ended.
  virtual bool Wait(bool block) = 0;
  virtual ~CAutoDownload();

  CAutoDownload(const CAutoDownload&) = delete;
  CAutoDownload& operator=(const CAutoDownload&) = delete;

  // HTTP status of the last transfer completed at the protocol level; 0 until then.
  int32_t ResponseCode() const { return m_nResponseCode; }
  // The longest body the next transfers may write (a signed size); a longer one fails as soon as
  // it passes the limit, with no byte beyond it written. -1: no limit.
  void SetBodyLimit(int64_t maxBytes) { m_nBodyLimit = maxBytes; }

 protected:
  // Stores the new state; when a window is bound and the state differs from the last one,
  // sends DOWNLOAD_MSG_STATE synchronously.
  void ChangeState(uint32_t newState);
  // Sends DOWNLOAD_MSG_PROGRESS synchronously when a window is bound.
  void NotifyProgress();

  int32_t m_nResponseCode = 0;
  int64_t m_nBodyLimit = -1;
  std::unique_ptr<DownloadBinding> m_binding;
};
