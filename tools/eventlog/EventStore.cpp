#include "tools/eventlog/EventStore.h"

#include <sqlite3.h>

#include <ctime>

namespace {

std::string Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string Column(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column)) : "";
}

}  // namespace

EventStore::~EventStore() {
  if (m_db) sqlite3_close(m_db);
}

bool EventStore::Open(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
    *error = "cannot open " + path + ": " + sqlite3_errmsg(m_db);
    return false;
  }
  // Readers (the list command) may look while the service writes.
  sqlite3_busy_timeout(m_db, 5000);
  const char* schema =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE IF NOT EXISTS events ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL, time TEXT, device TEXT,"
      " attribution TEXT, bi_id TEXT, name TEXT NOT NULL, parameter TEXT, appkey TEXT, type TEXT, record BLOB);";
  char* message = nullptr;
  if (sqlite3_exec(m_db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
    *error = std::string("cannot create the table: ") + (message ? message : "");
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool EventStore::Add(const UploadedEvent& e, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(m_db,
                         "INSERT INTO events (received, time, device, attribution, bi_id, name, parameter, appkey,"
                         " type, record) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         -1, &statement, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(m_db);
    return false;
  }
  const std::string received = Now();
  const std::string* values[] = {&received, &e.time,      &e.device, &e.attribution, &e.biId,
                                 &e.name,   &e.parameter, &e.appKey, &e.type};
  int column = 1;
  for (const std::string* value : values) {
    sqlite3_bind_text(statement, column++, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
  }
  sqlite3_bind_blob(statement, column, e.record.data(), static_cast<int>(e.record.size()), SQLITE_TRANSIENT);
  const bool ok = sqlite3_step(statement) == SQLITE_DONE;
  if (!ok) *error = sqlite3_errmsg(m_db);
  sqlite3_finalize(statement);
  return ok;
}

bool EventStore::List(std::vector<StoredEvent>* events, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(m_db,
                         "SELECT id, received, time, device, attribution, bi_id, name, parameter, appkey, type"
                         " FROM events ORDER BY id",
                         -1, &statement, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(m_db);
    return false;
  }
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    StoredEvent s;
    s.id = sqlite3_column_int64(statement, 0);
    s.received = Column(statement, 1);
    s.event.time = Column(statement, 2);
    s.event.device = Column(statement, 3);
    s.event.attribution = Column(statement, 4);
    s.event.biId = Column(statement, 5);
    s.event.name = Column(statement, 6);
    s.event.parameter = Column(statement, 7);
    s.event.appKey = Column(statement, 8);
    s.event.type = Column(statement, 9);
    events->push_back(s);
  }
  const bool ok = step == SQLITE_DONE;
  if (!ok) *error = sqlite3_errmsg(m_db);
  sqlite3_finalize(statement);
  return ok;
}
