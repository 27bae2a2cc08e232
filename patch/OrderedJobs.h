// Runs a list of independent jobs on worker threads, a bounded distance ahead of the caller,
// who collects their results strictly in list order. The patch engine prepares the files of a
// step this way: the next file's LZMA container is decoded, or its delta applied, while the caller
// reports the previous one to the window.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class OrderedJobs {
 public:
  using Job = std::function<bool()>;

  // Starts at most `workers` threads; a job starts only while it is fewer than `ahead` places
  // beyond the last result taken. workers == 0 runs every job on the caller's thread in Take.
  OrderedJobs(std::vector<Job> jobs, size_t workers, size_t ahead);
  // Stops starting jobs and waits for the running ones.
  ~OrderedJobs();
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // Waits for job index (taken in order, each once) and gives its result.
  bool Take(size_t index);
  // No job starts any more (the caller stopped at a failure); running ones finish.
  void Cancel();

 private:
  enum class State { kPending, kRunning, kDone };
  void Work();
  // Runs job index with the lock released meanwhile and records its result; lock is held again after.
  void RunJob(size_t index, std::unique_lock<std::mutex>& lock);

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Job> m_jobs;
  std::vector<State> m_states;
  std::vector<char> m_results;
  size_t m_next = 0;   // the next job to start
  size_t m_taken = 0;  // results below this were taken
  size_t m_ahead;
  bool m_cancelled = false;
  std::vector<std::thread> m_threads;
};
