// Worker threads fed from a bounded queue of requests. Enqueue never blocks: it refuses a
// request while the queue is full. A semaphore counts the queued requests; a manual-reset event
// tells producers that there is room.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "download/dariziv/CThreadRequest.h"
#include "platform/event.h"

namespace DARIZIV {

class CThreadPool {
 public:
  static constexpr size_t kQueueCapacity = 100;

  CThreadPool();
  virtual ~CThreadPool();
  CThreadPool(const CThreadPool&) = delete;
  CThreadPool& operator=(const CThreadPool&) = delete;

  // Starts the workers once; later calls only return their number. A pool that has been shut
  // down stays down (0).
  int Start();
  // Queues a request, which the pool then owns. False (the caller keeps the request) when it is
  // null, the pool is not started or the queue is full.
  bool Enqueue(CThreadRequest* request);
  // Ends every worker after the request it is running, and waits until they have ended. While
  // it waits, calls sent to the calling thread's windows are handled, so that a worker sending
  // to them can finish. No thread is killed.
  void Shutdown();

 private:
  void WorkerLoop(uint32_t threadId);

  std::atomic<bool> m_bStarted{false};
  bool m_bShutDown = false;
  std::vector<std::thread> m_hThreads;
  std::vector<std::unique_ptr<platform::Event>> m_evThreadEnded;  // manual reset, one per worker
  platform::Event m_evResume{true, false};                        // threads start held, then run
  std::deque<CThreadRequest*> m_queue;
  size_t m_nQueueCapacity = kQueueCapacity;
  platform::Semaphore m_semQueued{0, static_cast<long>(kQueueCapacity)};
  std::mutex m_queueLock;
  platform::Event m_evQueueNotFull{true, true};
};

// Waits for the event while handling calls sent to the calling thread's windows.
void WaitHandlingMessages(platform::Event& event);

}  // namespace DARIZIV
