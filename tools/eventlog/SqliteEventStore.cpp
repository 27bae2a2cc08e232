/*
 * Implements the event store over one SQLite file with two connections opened without SQLite's own
 * locking, each serialised by its own mutex: m_write runs the schema steps, AddBatch and Execute,
 * and m_read runs Query. Open creates the file and brings the schema up to date in one IMMEDIATE
 * transaction, then opens the reader. Statement ties a prepared statement's finalisation to scope,
 * and every value is bound as text except the record, which is bound as a blob.
 */
#include "tools/eventlog/SqliteEventStore.h"

#include <sqlite3.h>

#include "platform/files.h"
#include "tools/eventlog/SchemaMigration.h"

namespace {

bool Exec(sqlite3* db, const std::string& sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

// A prepared statement that is finalised on every path out.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql, std::string* error) {
    // After a failed prepare, get() returns null, and every caller checks that before using the
    // statement.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
      *error = sqlite3_errmsg(db);
      m_statement = nullptr;
    }
  }
  // sqlite3_finalize on a null statement does nothing, so a failed prepare needs no special case
  // here.
  ~Statement() { sqlite3_finalize(m_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return m_statement; }
  void Bind(const std::vector<std::string>& values) {
    int column = 1;
    for (const std::string& value : values) {
      // Parameter indexes start at 1; SQLITE_TRANSIENT makes SQLite copy each value, which is
      // needed because AddBatch binds temporaries that die before the step.
      sqlite3_bind_text(m_statement, column++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
  }

 private:
  sqlite3_stmt* m_statement = nullptr;
};

bool OpenConnection(const std::string& path, int flags, sqlite3** db, std::string* error) {
  if (sqlite3_open_v2(path.c_str(), db, flags, nullptr) != SQLITE_OK) {
    *error = "cannot open " + path + ": " + sqlite3_errmsg(*db);
    return false;
  }
  // Readers (list, export, the dashboard) may look while the service writes, and several
  // commands may open the file at once.
  sqlite3_busy_timeout(*db, 10000);
  return true;
}

}  // namespace

SqliteEventStore::~SqliteEventStore() {
  // sqlite3_close accepts null, so a store whose Open failed part way closes cleanly.
  sqlite3_close(m_read);
  sqlite3_close(m_write);
}

bool SqliteEventStore::Open(const std::string& path, bool mustExist, std::string* error) {
  m_path = path;
  // Checked before opening, because the CREATE flag below would otherwise create the missing file.
  if (mustExist && !platform::IsRegularFile(path)) {
    *error = "there is no event database " + path + " (serve creates it)";
    return false;
  }
  if (!OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, &m_write, error))
    return false;
  // WAL with a sync at every commit: a committed batch survives a killed process and a power cut.
  if (!Exec(m_write, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) return false;
  // BEGIN IMMEDIATE takes the write lock at once, so two processes opening the same file cannot
  // both run schema steps.
  if (!Exec(m_write, "BEGIN IMMEDIATE", error)) return false;
  MigrationConnection connection;
  connection.execute = [this](const std::string& sql, std::string* e) { return Exec(m_write, sql, e); };
  connection.queryNumber = [this](const std::string& sql, long long* value, std::string* e) {
    Statement statement(m_write, sql, e);
    if (!statement.get()) return false;
    *value = sqlite3_step(statement.get()) == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : 0;
    return true;
  };
  if (!MigrateSchema(SqlDialect::kSqlite, connection, error) || !Exec(m_write, "COMMIT", error)) {
    std::string ignored;
    Exec(m_write, "ROLLBACK", &ignored);
    *error = path + ": " + *error;
    return false;
  }
  // The reader is opened without CREATE because the writer has made the file by now.
  return OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &m_read, error);
}

bool SqliteEventStore::AddBatch(const std::vector<const UploadedEvent*>& events, std::string* error) {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  // One transaction per batch means one commit and one sync for all of its events.
  if (!Exec(m_write, "BEGIN IMMEDIATE", error)) return false;
  bool ok = true;
  {
    Statement insert(m_write,
                     "INSERT INTO events (received, time, day, device, attribution, campaign, bi_id, name,"
                     " parameter, appkey, type, record) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     error);
    // The statement is prepared once and reset after each row, and the next Bind overwrites all
    // eleven text parameters.
    ok = insert.get() != nullptr;
    const std::string received = UtcNow();
    for (size_t i = 0; ok && i < events.size(); ++i) {
      const UploadedEvent& e = *events[i];
      insert.Bind({received, e.time, DayOf(e.time), e.device, e.attribution, CampaignOf(e.attribution), e.biId, e.name,
                   e.parameter, e.appKey, e.type});
      // Parameter 12 is the record, bound as a blob to match the record column's BLOB type.
      sqlite3_bind_blob(insert.get(), 12, e.record.data(), static_cast<int>(e.record.size()), SQLITE_TRANSIENT);
      ok = sqlite3_step(insert.get()) == SQLITE_DONE;
      if (!ok) *error = sqlite3_errmsg(m_write);
      sqlite3_reset(insert.get());
    }
  }
  if (ok) ok = Exec(m_write, "COMMIT", error);
  // Any failed insert or commit rolls the whole batch back, so none of its events is stored.
  if (!ok) {
    std::string ignored;
    Exec(m_write, "ROLLBACK", &ignored);
  }
  return ok;
}

bool SqliteEventStore::Query(const std::string& sql, const std::vector<std::string>& values,
                             const std::function<bool(const Row&)>& visit, std::string* error) {
  std::lock_guard<std::mutex> lock(m_readMutex);
  Statement statement(m_read, sql, error);
  if (!statement.get()) return false;
  statement.Bind(values);
  const int columns = sqlite3_column_count(statement.get());
  // One Row is reused for every result row, so visit sees it only for the length of its call.
  Row row(static_cast<size_t>(columns));
  int step;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      // sqlite3_column_blob returns the column's bytes without conversion, and null for NULL or an
      // empty value, which becomes an empty string.
      const void* text = sqlite3_column_blob(statement.get(), c);
      row[static_cast<size_t>(c)].assign(text ? static_cast<const char*>(text) : "",
                                         static_cast<size_t>(sqlite3_column_bytes(statement.get(), c)));
    }
    // Stopping early counts as success, and the destructor finalises the unfinished statement.
    if (!visit(row)) return true;
  }
  if (step != SQLITE_DONE) {
    *error = sqlite3_errmsg(m_read);
    return false;
  }
  return true;
}

bool SqliteEventStore::Execute(const std::string& sql, const std::vector<std::string>& values, long long* changed,
                               std::string* error) {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  Statement statement(m_write, sql, error);
  if (!statement.get()) return false;
  statement.Bind(values);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) {
    *error = sqlite3_errmsg(m_write);
    return false;
  }
  // sqlite3_changes64 reports the rows changed by the last statement on m_write, which the mutex
  // makes this one.
  if (changed) *changed = sqlite3_changes64(m_write);
  return true;
}
