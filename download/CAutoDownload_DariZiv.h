// The segmented downloader: the downloader interface over a CDownManager, whose pool runs the
// transfer on a worker thread of its own; the caller waits for the end with Wait. The machinery
// is in the namespace DARIZIV (download/dariziv/).
//
// Reported states: manager states 0-2 as 0, 1, 2; 3 and 4 as 0x10000; 5 as 0x10002; 6 as
// 0x20000; 7 (destination not written) as 0x30003; 8 (failed or stopped) as 0x30000.
//
// Stop may be called from any thread, also from the handler of this downloader's own
// notification; no notification is sent after it returns. Reset ends a running transfer and
// waits until the old manager's worker has finished, so that nothing of the old download
// happens afterwards. Called from a notification handler (where that worker may be waiting for
// the handler), Reset leaves the wait to a thread of its own.
#pragma once

#include <memory>
#include <mutex>

#include "download/CAutoDownload.h"

namespace DARIZIV {
class CDownManager;
}

class CAutoDownload_DariZiv : public CAutoDownload {
 public:
  CAutoDownload_DariZiv();
  ~CAutoDownload_DariZiv() override;

  int GetKind() override { return DOWNLOAD_KIND_DARIZIV; }
  uint32_t GetState() override;
  bool GetProgress(int64_t* total, int64_t* received) override;
  int32_t GetSpeed(uint32_t reserved1, uint32_t reserved2) override;
  bool Start(const char* url, const char* localPath, platform::WindowHandle notifyWindow, uint32_t messageId) override;
  void Reset() override;
  void Run() override;
  void Stop() override;
  bool Wait(bool block) override;

  static uint32_t ReportedCodeOf(int32_t managerState);

 private:
  static void OnManagerEvent(void* owner, int kind, intptr_t first, intptr_t second);
  // The current manager; a copy keeps it alive while a call from another thread uses it.
  std::shared_ptr<DARIZIV::CDownManager> Manager() const;

  mutable std::mutex m_managerLock;  // guards the pointer only, never held while calling out
  std::shared_ptr<DARIZIV::CDownManager> m_pManager;
};
