// Computes the CRC-32 texts of the files a repair run will examine, ahead of the run and on
// several threads, so that verifying an intact client is bound by the disk rather than one core.
// The run still examines its entries one by one, in order; it takes each prefetched text when it
// reaches the entry.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CrcPrefetcher {
 public:
  // One job per entry: the local path and the size the list gives. An empty path is no job.
  struct Job {
    std::string path;
    int32_t size = 0;
  };
  // Works at most `lookahead` entries ahead of the one last taken.
  CrcPrefetcher(std::vector<Job> jobs, size_t threads, size_t lookahead);
  ~CrcPrefetcher();
  CrcPrefetcher(const CrcPrefetcher&) = delete;
  CrcPrefetcher& operator=(const CrcPrefetcher&) = delete;

  // Waits for entry index and gives its CRC-32 text; false when the file's size did not match
  // the list (or was 0) or the file could not be read, so the caller decides as it would without.
  bool Take(size_t index, std::string* crc);
  // The run passed entry index without needing its text.
  void Pass(size_t index);

 private:
  enum class State { kPending, kRunning, kDone, kNone };
  void Work();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Job> m_jobs;
  std::vector<State> m_states;
  std::vector<std::string> m_crcs;
  size_t m_next = 0;   // the next job to start
  size_t m_taken = 0;  // jobs below this were taken
  size_t m_lookahead;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};
