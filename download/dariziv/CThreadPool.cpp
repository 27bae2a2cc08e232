/*
 * Runs requests from a bounded queue on worker threads. Start creates the workers, which wait on
 * the resume event until creation is done and then loop in WorkerLoop. Enqueue pushes a request
 * under the queue lock and releases the semaphore once per request. Each worker takes requests
 * from the front and deletes each one after running it. Shutdown queues one SuicidePill per
 * joinable thread, waits for each worker's ended event while pumping messages, and then joins it.
 */
#include "download/dariziv/CThreadPool.h"

#include <system_error>

#include "download/dariziv/SuicidePill.h"
#include "platform/message_window.h"

namespace DARIZIV {

namespace {
constexpr size_t kWorkerCount = 1;
constexpr uint32_t kPumpSliceMs = 5;
}  // namespace

// Waits in 5 ms slices and handles pending messages between the slices, so a thread blocked here
// still answers messages sent to its windows.
void WaitHandlingMessages(platform::Event& event) {
  while (!event.Wait(kPumpSliceMs)) platform::ProcessPendingMessages();
}

CThreadPool::CThreadPool() : m_hThreads(kWorkerCount) {
  // Index threadId - 1: WorkerLoop sets the event of its own slot as it leaves.
  for (size_t i = 0; i < kWorkerCount; ++i) m_evThreadEnded.push_back(std::make_unique<platform::Event>(true, false));
}

CThreadPool::~CThreadPool() {
  Shutdown();
  // Requests that never ran still belong to the pool.
  for (CThreadRequest* request : m_queue) delete request;
  m_queue.clear();
}

int CThreadPool::Start() {
  if (!m_bStarted && !m_bShutDown) {
    size_t created = 0;
    for (size_t i = 0; i < m_hThreads.size(); ++i) {
      uint32_t threadId = static_cast<uint32_t>(i + 1);
      try {
        // Every worker waits on the resume event, which is set only after the creation loop, even
        // when a creation failed.
        m_hThreads[i] = std::thread([this, threadId] {
          m_evResume.Wait();
          WorkerLoop(threadId);
        });
        ++created;
      } catch (const std::system_error&) {
        break;  // no thread: the pool runs with the workers it has, or refuses requests
      }
    }
    m_evResume.Set();
    // With no thread created, the pool stays unstarted and Enqueue refuses every request.
    m_bStarted = created > 0;
  }
  size_t running = 0;
  // After Shutdown the thread list is empty, so this counts 0.
  for (const auto& thread : m_hThreads) running += thread.joinable() ? 1 : 0;
  return static_cast<int>(running);
}

bool CThreadPool::Enqueue(CThreadRequest* request) {
  // A zero timeout only polls the not-full event, so a full queue refuses at once.
  if (request == nullptr || !m_bStarted || !m_evQueueNotFull.Wait(0)) return false;
  std::lock_guard<std::mutex> lock(m_queueLock);
  m_queue.push_back(request);
  // The 100th queued request resets the event; it is set again when a worker pops one.
  if (m_queue.size() >= m_nQueueCapacity) m_evQueueNotFull.Reset();
  m_semQueued.Release(1);
  return true;
}

void CThreadPool::WorkerLoop(uint32_t threadId) {
  for (;;) {
    m_semQueued.Wait();
    CThreadRequest* request = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      // A wakeup that finds nothing queued goes back to the semaphore.
      if (m_queue.empty()) continue;
      request = m_queue.front();
      m_queue.pop_front();
      m_evQueueNotFull.Set();
    }
    try {
      request->Execute(threadId);
    } catch (const SuicideException&) {
      delete request;
      // The pill has been deleted already; break skips the delete below.
      break;
    } catch (...) {
      // A failing request must not end the worker.
    }
    delete request;
  }
  m_evThreadEnded[threadId - 1]->Set();
}

void CThreadPool::Shutdown() {
  if (m_bStarted) {
    for (size_t i = 0; i < m_hThreads.size(); ++i) {
      if (!m_hThreads[i].joinable()) continue;
      auto* pill = new SuicidePill();
      // A full queue drains as the workers go on; each worker must get its pill.
      while (!Enqueue(pill)) WaitHandlingMessages(m_evQueueNotFull);
    }
  }
  m_bStarted = false;
  m_bShutDown = true;
  for (size_t i = 0; i < m_hThreads.size(); ++i) {
    if (!m_hThreads[i].joinable()) continue;
    WaitHandlingMessages(*m_evThreadEnded[i]);
    m_hThreads[i].join();
  }
  m_hThreads.clear();
}

}  // namespace DARIZIV
