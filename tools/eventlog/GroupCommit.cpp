/*
 * Each uploading thread queues a Waiter that lives on its own stack and sleeps on that Waiter's
 * condition, while one writer thread drains up to m_maxBatch waiters, writes their events with a
 * single AddBatch call outside the lock, then hands every waiter in the batch the same result.
 * m_writer is the last member, so the mutex, queue and flag exist before the thread starts.
 */
#include "tools/eventlog/GroupCommit.h"

#include <vector>

GroupCommit::GroupCommit(EventStore* store, size_t maxBatch)
    : m_store(store), m_maxBatch(maxBatch), m_writer([this] { WriteLoop(); }) {}

GroupCommit::~GroupCommit() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_queued.notify_one();
  m_writer.join();
}

bool GroupCommit::Add(const UploadedEvent& event, std::string* error) {
  Waiter waiter;
  waiter.event = &event;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_waiting.push_back(&waiter);
  m_queued.notify_one();
  // The Waiter stays valid in the writer's batch because this frame cannot return until the writer
  // has set done.
  waiter.written.wait(lock, [&waiter] { return waiter.done; });
  if (!waiter.ok) *error = waiter.error;
  return waiter.ok;
}

void GroupCommit::WriteLoop() {
  std::vector<Waiter*> batch;
  std::vector<const UploadedEvent*> events;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_queued.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
    // When stopping with uploads still queued, the loop keeps writing batches and returns only
    // once the queue is empty.
    if (m_waiting.empty()) return;  // stopping, and nothing left to write
    batch.clear();
    events.clear();
    while (!m_waiting.empty() && batch.size() < m_maxBatch) {
      batch.push_back(m_waiting.front());
      events.push_back(m_waiting.front()->event);
      m_waiting.pop_front();
    }
    // Unlocked during the write, so uploads arriving now queue for the next batch; with m_maxBatch
    // 1000 and 2500 waiting, the passes carry 1000, 1000 and 500.
    lock.unlock();
    std::string error;
    const bool ok = m_store->AddBatch(events, &error);
    lock.lock();
    // Under the lock: a waiter may leave (and its condition end) as soon as it is let go.
    for (Waiter* waiter : batch) {
      waiter->done = true;
      waiter->ok = ok;
      waiter->error = error;
      waiter->written.notify_one();
    }
  }
}

size_t GroupCommit::Waiting() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waiting.size();
}
