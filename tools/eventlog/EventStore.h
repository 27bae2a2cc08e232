// The events the service received, kept in an SQLite file in the order they arrived.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "tools/eventlog/EventUploadParser.h"

struct sqlite3;

struct StoredEvent {
  long long id = 0;
  std::string received;  // local time the service stored it
  UploadedEvent event;
};

class EventStore {
 public:
  EventStore() = default;
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Opens (creating when needed) the database file.
  bool Open(const std::string& path, std::string* error);
  bool Add(const UploadedEvent& event, std::string* error);
  bool List(std::vector<StoredEvent>* events, std::string* error);

 private:
  std::mutex m_mutex;
  sqlite3* m_db = nullptr;
};
