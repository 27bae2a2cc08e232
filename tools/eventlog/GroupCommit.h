// Group commit: uploads that arrive while a transaction is being written wait together and go
// into the next one. Add returns only after the event's transaction is durable, so an answer "0"
// is never given for an event a killed service could lose.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "tools/eventlog/EventStore.h"

class GroupCommit {
 public:
  explicit GroupCommit(EventStore* store, size_t maxBatch = 1000);
  // Writes what is still waiting, then stops the writer.
  ~GroupCommit();
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // Blocks until the event is stored (true) or its transaction failed (false, with the reason).
  bool Add(const UploadedEvent& event, std::string* error);
  // Uploads waiting for a transaction that has not begun yet.
  size_t Waiting();

 private:
  struct Waiter {
    const UploadedEvent* event = nullptr;
    bool done = false;
    bool ok = false;
    std::string error;
    std::condition_variable written;  // one each: a commit wakes only the uploads it carried
  };
  void WriteLoop();

  EventStore* m_store;
  const size_t m_maxBatch;
  std::mutex m_mutex;
  std::condition_variable m_queued;
  std::deque<Waiter*> m_waiting;
  bool m_stopping = false;
  std::thread m_writer;
};
