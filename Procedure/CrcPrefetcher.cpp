/*
 * Runs the prefetch jobs on worker threads that the constructor starts. Workers claim jobs in
 * index order under one mutex and record a state and a CRC text for each. The caller moves forward
 * with Take or Pass, which raise m_taken. A worker starts a job only below m_taken + m_lookahead.
 * The destructor sets m_stopping and joins every worker, so a job already running finishes first.
 */
#include "Procedure/CrcPrefetcher.h"

#include "common/base/FileHelpers.h"
#include "patch/checksum/RvChecksum.h"

CrcPrefetcher::CrcPrefetcher(std::vector<Job> jobs, size_t threads, size_t lookahead)
    : m_jobs(std::move(jobs)),
      m_states(m_jobs.size(), State::kPending),
      m_crcs(m_jobs.size()),
      m_lookahead(lookahead ? lookahead : 1) {
  for (size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
}

CrcPrefetcher::~CrcPrefetcher() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void CrcPrefetcher::Work() {
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // Sleeps until a job is inside the window, or until stop, or until no jobs remain. With
      // m_taken 4 and lookahead 8, jobs up to 11 may start.
      m_changed.wait(lock, [this] { return m_stopping || m_next >= m_jobs.size() || m_next < m_taken + m_lookahead; });
      if (m_stopping || m_next >= m_jobs.size()) return;
      index = m_next++;
      m_states[index] = State::kRunning;
    }
    const Job& job = m_jobs[index];
    std::string crc;
    // An empty path, a size of 0 or a size different from the file on disk gives kNone without
    // reading the file, so Take reports false.
    bool done = !job.path.empty() && job.size != 0 && FileSizeOf(job.path) == job.size &&
                RvChecksum_CRC::Instance()->MakeFileHex(job.path, crc);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_crcs[index] = std::move(crc);
      m_states[index] = done ? State::kDone : State::kNone;
    }
    m_changed.notify_all();
  }
}

void CrcPrefetcher::Pass(size_t index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index + 1 > m_taken) {
    m_taken = index + 1;
    // Jobs the run has passed are not started any more.
    if (m_next < m_taken) m_next = m_taken;
  }
  m_changed.notify_all();
}

bool CrcPrefetcher::Take(size_t index, std::string* crc) {
  if (index >= m_jobs.size()) return false;
  Pass(index);
  std::unique_lock<std::mutex> lock(m_mutex);
  // A job nobody started (the workers were behind) is not waited for: the caller computes it.
  m_changed.wait(lock, [&] { return m_states[index] != State::kRunning; });
  if (m_states[index] != State::kDone) return false;
  *crc = std::move(m_crcs[index]);
  // The text was moved out, so the state is reset and a second Take of this index returns false.
  m_states[index] = State::kNone;
  return true;
}
