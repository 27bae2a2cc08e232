// One segmented download: the URL and destination, the segment table, the overall state,
// progress and speed, the worker pool that runs the segments, and the placement of the
// finished file. The manager reacts to its segments' reports under its lock and tells its
// owner about every event through the event callback.
//
// The table has room for one segment, which fetches the whole resource from byte 0 into one
// part file "temp_d/~Rv.temp.<name>.0"; that file is then copied over the destination.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "download/dariziv/CThreadPool.h"
#include "download/dariziv/DownState.h"
#include "platform/event.h"

namespace DARIZIV {

class CDariZiv;

// Kinds of events reported to the owner, and their two values.
enum DOWN_EVENT : int {
  DOWN_EVENT_STATE = 0,     // coarse state, state
  DOWN_EVENT_SEGMENT = 1,   // 0, the segment's request (CDariZiv*)
  DOWN_EVENT_TEXT = 2,      // segment index, text for display (const char*, code page 936)
  DOWN_EVENT_BEGAN = 3,     // low 32 bits of the total size, segment count
  DOWN_EVENT_PROGRESS = 4,  // segment index, low 32 bits of the segment's position
};
using DownEventCallback = void (*)(void* owner, int kind, intptr_t first, intptr_t second);

class CDownManager {
 public:
  CDownManager();
  // Stops reporting, then ends the pool's worker after its current segment (which sees the
  // stop flag set by Stop at its next block or status) and waits for it.
  virtual ~CDownManager();
  CDownManager(const CDownManager&) = delete;
  CDownManager& operator=(const CDownManager&) = delete;

  // Prepares a download into path (state 1); state 2 and false for an empty, too long or
  // unparsable argument. Starts the pool.
  bool Start(const char* url, const char* path, void* owner, DownEventCallback callback);
  // Queues segment 0 (state 3). Acts only in state 1.
  void Run();
  // Sets the stop flag of the running segment (any thread, never blocks).
  void Stop();
  // block false: whether the end has been signalled since the last wait, without waiting; the
  // look consumes the signal, so a second look answers false. block true: waits for the end,
  // handling calls sent to the calling thread's windows meanwhile (true also when an earlier
  // look consumed the signal); false at once when nothing was queued.
  bool Wait(bool block);
  // No event reaches the owner once this has returned. An event being delivered to another
  // thread is waited for (handling the calling thread's messages), except when the caller is
  // itself handling a sent message, which may be that event.
  void DetachOwner();

  // Reactions to the segments, on the pool's worker, under the manager's lock.
  int32_t OnAntNotify(CDariZiv* segment);
  void OnAntWorkOver(int index);
  void OnAntWorkFailed(int index);

  int32_t State() const { return m_nState; }
  int32_t CoarseState() const { return m_nCoarseState; }
  int64_t TotalSize() const { return m_nTotalSize; }
  int64_t Downloaded() const { return m_nDownloaded; }
  int32_t Speed() const { return m_nSpeed; }
  const std::string& PartFileName(int index) const { return m_segments[index].partFile; }

 private:
  struct Segment {
    CDariZiv* request = nullptr;  // not owned; cleared once the segment has ended
    int64_t beginBlock = 0;
    int64_t endBlock = 0;  // 0: no end
    std::string partFile;
  };
  static constexpr int kMaxSegments = 1;

  void SetState(int32_t state);  // state and coarse state, then the state event
  void StoreState(int32_t state);
  void Report(int kind, intptr_t first, intptr_t second);
  void ReportText(int index, const std::string& text);
  void EndSegment(int index);
  void SignalDone();

  std::atomic<int32_t> m_nCoarseState{COARSE_IDLE};
  std::atomic<int32_t> m_nState{MANAGER_CONSTRUCTED};
  std::string m_strUrl;
  std::string m_strPath;
  void* m_pOwner = nullptr;
  Segment m_segments[kMaxSegments];
  int m_nSegmentCount = 0;
  std::atomic<int64_t> m_nTotalSize{0};
  std::atomic<int64_t> m_nDownloaded{0};
  uint32_t m_dwBeginTickCount = 0;
  std::atomic<int32_t> m_nSpeed{0};
  DownEventCallback m_pfnEvent = nullptr;
  std::string m_strTempBase;
  platform::Event m_evDone{false, false};
  std::atomic<bool> m_bEnded{false};
  bool m_bPlacing = false;
  bool m_bStopRequested = false;
  std::recursive_mutex m_lock;  // the reactions to segment events
  std::mutex m_tableLock;       // the segments' request pointers and the stop request; never held
                                // while calling out, so Stop is safe from any thread
  std::mutex m_ownerLock;       // the owner and callback, and the event being delivered
  int m_nDelivering = 0;
  CThreadPool m_pool;  // last: its worker ends before the members it uses go away
};

}  // namespace DARIZIV
