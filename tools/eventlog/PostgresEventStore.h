// The shared store: a PostgreSQL database that any number of service instances write to. Each
// store holds a connection for writing and one for reading; a connection that broke (a restarted
// server) is opened again on the next use.
#pragma once

#include <mutex>
#include <string>

#include "tools/eventlog/EventStore.h"

struct pg_conn;

class PostgresEventStore : public EventStore {
 public:
  PostgresEventStore() = default;
  ~PostgresEventStore() override;
  PostgresEventStore(const PostgresEventStore&) = delete;
  PostgresEventStore& operator=(const PostgresEventStore&) = delete;

  // Connects with a libpq URL ("postgresql://USER@HOST:PORT/DATABASE") and brings the schema up
  // to date; instances that start together take turns through an advisory lock.
  bool Open(const std::string& url, std::string* error);

  bool AddBatch(const std::vector<const UploadedEvent*>& events, std::string* error) override;
  bool Query(const std::string& sql, const std::vector<std::string>& values,
             const std::function<bool(const Row&)>& visit, std::string* error) override;
  bool Execute(const std::string& sql, const std::vector<std::string>& values, long long* changed,
               std::string* error) override;
  std::string Describe() const override { return m_description; }

 private:
  bool Connect(pg_conn** connection, std::string* error);
  bool Ready(pg_conn** connection, std::string* error);

  std::string m_url, m_description;
  std::mutex m_writeMutex, m_readMutex;
  pg_conn* m_write = nullptr;
  pg_conn* m_read = nullptr;
};

// True for a --db value that names a PostgreSQL database.
bool IsPostgresUrl(const std::string& db);
