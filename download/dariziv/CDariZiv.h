// One segment ("ant") of a segmented download: a request that fetches its part of the resource
// over one HTTP connection into a part file, on a worker of the manager's pool. Every step is
// reported to the owning manager through Notify, whose answer (the verdict) can end the
// segment early.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "download/dariziv/CThreadRequest.h"
#include "download/dariziv/DownState.h"
#include "download/dariziv/UrlParts.h"
#include "platform/file_handle.h"
#include "platform/http_session.h"

namespace DARIZIV {

class CDownManager;

// The owner's answers to a report.
enum VERDICT : int32_t { VERDICT_CONTINUE = 0, VERDICT_STOP = 1, VERDICT_COMPLETE = 2 };

class CDariZiv : public CThreadRequest {
 public:
  explicit CDariZiv(int index);
  ~CDariZiv() override;

  // Runs the transfer (the worker's thread id is not used).
  void Execute(uint32_t threadId) override;
  // Status of the internet calls, on the worker during the call that triggers it.
  virtual void OnStatus(uint32_t status, const std::string& information);
  // Derives the coarse state, releases the file and handles at the end, reports to the owner.
  virtual void Notify();

  // Takes the URL, the part file and the owner: DOWN_STATE 1, or 2 when the URL or the path is
  // empty or the URL does not parse; then Notify. True when accepted.
  bool SetParams(const std::string& url, const std::string& partFile, CDownManager* owner);
  // May be called from any thread; the transfer stops at its next block or status.
  void SetStopFlag() { m_bStop = true; }

  int Index() const { return m_nIndex; }
  int32_t CoarseState() const { return m_nCoarseState; }
  int32_t DownState() const { return m_nDownState; }
  const std::string& HostName() const { return m_url.host; }
  int64_t FileSize() const { return m_nFileSize; }
  int64_t Received() const { return m_nReceived; }
  int StatusCode() const { return m_nStatusCode; }
  const std::string& Message() const { return m_strMessage; }

 private:
  void Transfer();
  // Ends the segment: stopped when the stop flag is set, otherwise with the given failure.
  void Fail(int32_t downState);
  // True when the segment must end (stop flag, or a verdict other than continue); the final
  // state is then reported.
  bool CheckAbort();
  void SetMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void CloseHandles();
  static void StatusCallback(uintptr_t context, uint32_t status, const std::string& information);

  int m_nIndex;
  std::atomic<int32_t> m_nCoarseState{COARSE_IDLE};
  std::atomic<int32_t> m_nDownState{DOWN_STATE_NONE};
  std::string m_strUrl;
  std::string m_strPartFile;
  CDownManager* m_pOwner = nullptr;
  UrlParts m_url;
  std::unique_ptr<platform::InternetSession> m_hInternet;
  std::unique_ptr<platform::InternetConnection> m_hConnect;
  std::unique_ptr<platform::InternetRequest> m_hRequest;
  std::atomic<int32_t> m_nVerdict{VERDICT_CONTINUE};
  std::atomic<bool> m_bStop{false};
  int64_t m_nFileSize = 0;
  int64_t m_nReceived = 0;
  platform::FileHandle m_hFile;
  std::string m_strMessage;
  int m_nStatusCode = 0;
};

}  // namespace DARIZIV
