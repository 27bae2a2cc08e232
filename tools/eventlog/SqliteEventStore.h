// The embedded store: one SQLite file in WAL mode, a connection for writing and one for reading,
// so that the dashboard's reads never wait for a commit.
#pragma once

#include <mutex>
#include <string>

#include "tools/eventlog/EventStore.h"

struct sqlite3;

class SqliteEventStore : public EventStore {
 public:
  SqliteEventStore() = default;
  ~SqliteEventStore() override;
  SqliteEventStore(const SqliteEventStore&) = delete;
  SqliteEventStore& operator=(const SqliteEventStore&) = delete;

  // Opens the file (creating it unless mustExist) and brings its schema up to date.
  bool Open(const std::string& path, bool mustExist, std::string* error);

  bool AddBatch(const std::vector<const UploadedEvent*>& events, std::string* error) override;
  bool Query(const std::string& sql, const std::vector<std::string>& values,
             const std::function<bool(const Row&)>& visit, std::string* error) override;
  bool Execute(const std::string& sql, const std::vector<std::string>& values, long long* changed,
               std::string* error) override;
  std::string Describe() const override { return "sqlite " + m_path; }

 private:
  std::string m_path;
  std::mutex m_writeMutex, m_readMutex;
  sqlite3* m_write = nullptr;
  sqlite3* m_read = nullptr;
};
