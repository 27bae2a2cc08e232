/*
 * Workers take jobs in list order from one shared counter under a single mutex, and every state
 * change wakes all waiters on one condition variable: a worker waits for room ahead of the caller,
 * Take waits for its job to be done.
 */
#include "patch/OrderedJobs.h"

#include <utility>

OrderedJobs::OrderedJobs(std::vector<Job> jobs, size_t workers, size_t ahead)
    : m_jobs(std::move(jobs)),
      m_states(m_jobs.size(), State::kPending),
      m_results(m_jobs.size(), 0),
      m_ahead(ahead < 1 ? 1 : ahead) {
  if (workers > m_jobs.size()) workers = m_jobs.size();
  for (size_t i = 0; i < workers; ++i) m_threads.emplace_back([this] { Work(); });
}

OrderedJobs::~OrderedJobs() {
  Cancel();
  // Joining here keeps every worker's use of this object valid until it returns.
  for (std::thread& t : m_threads) t.join();
}

void OrderedJobs::Cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cancelled = true;
  m_changed.notify_all();
}

void OrderedJobs::Work() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    // Example: with ahead 2 and no result taken yet, jobs 0 and 1 may start; job 2 waits until
    // Take(0) sets m_taken to 1.
    m_changed.wait(lock, [this] { return m_cancelled || m_next >= m_jobs.size() || m_next < m_taken + m_ahead; });
    if (m_cancelled || m_next >= m_jobs.size()) return;
    RunJob(m_next++, lock);
    m_changed.notify_all();
  }
}

void OrderedJobs::RunJob(size_t index, std::unique_lock<std::mutex>& lock) {
  m_states[index] = State::kRunning;
  lock.unlock();
  const bool ok = m_jobs[index]();
  lock.lock();
  m_results[index] = ok ? 1 : 0;
  m_states[index] = State::kDone;
}

bool OrderedJobs::Take(size_t index) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (index >= m_jobs.size()) return false;
  if (m_threads.empty() && m_states[index] == State::kPending) {
    RunJob(index, lock);  // no workers: the job runs here, now
  }
  m_changed.wait(lock, [&] { return m_states[index] == State::kDone; });
  m_taken = index + 1;
  m_changed.notify_all();
  return m_results[index] != 0;
}
