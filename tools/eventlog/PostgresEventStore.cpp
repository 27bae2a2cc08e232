/*
 * Implements the event store over libpq with two connections, each guarded by its own mutex:
 * m_write for the schema steps, AddBatch and Execute, and m_read for Query. Open has to run first,
 * since it records the URL that Ready uses to reconnect a connection whose status is no longer
 * CONNECTION_OK. Statements are written with "?" placeholders, renumbered by Numbered and sent
 * with every value as a text parameter.
 */
#include "tools/eventlog/PostgresEventStore.h"

#include <libpq-fe.h>

#include <memory>

#include "tools/eventlog/SchemaMigration.h"

namespace {

// Any fixed number: the lock that makes instances apply schema steps one at a time.
constexpr long long kSchemaLockKey = 5093712648820;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// "?" placeholders become "$1", "$2", ...; the statements never hold "?" inside a literal.
std::string Numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  for (char c : sql) {
    // For example "VALUES (?, ?)" becomes "VALUES ($1, $2)"; the count runs across the whole
    // statement, so a batch insert numbers on from the previous group.
    if (c == '?') {
      out += '$' + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

std::string Trimmed(const char* message) {
  // A null message becomes empty, and the trailing newline libpq appends is cut so the text fits
  // inside a longer error line.
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

Result Run(PGconn* connection, const std::string& sql, const std::vector<std::string>& values) {
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  for (const std::string& value : values) {
    pointers.push_back(value.c_str());
    lengths.push_back(static_cast<int>(value.size()));
  }
  // Null parameter types let the server infer each type; null formats make every parameter and the
  // result text.
  return Result(PQexecParams(connection, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr,
                             pointers.data(), lengths.data(), nullptr, 0),
                &PQclear);
}

bool Succeeded(PGconn* connection, const Result& result, std::string* error) {
  const ExecStatusType status = PQresultStatus(result.get());
  // PGRES_TUPLES_OK is accepted as well, so the same check serves the SELECT that reads the schema
  // version.
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  *error = Trimmed(PQerrorMessage(connection));
  return false;
}

bool Exec(PGconn* connection, const std::string& sql, std::string* error) {
  Result result = Run(connection, sql, {});
  return Succeeded(connection, result, error);
}

}  // namespace

bool IsPostgresUrl(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

PostgresEventStore::~PostgresEventStore() {
  if (m_read) PQfinish(m_read);
  if (m_write) PQfinish(m_write);
}

bool PostgresEventStore::Connect(PGconn** connection, std::string* error) {
  // Connect replaces a handle that is already there, so a reconnect after a broken connection
  // frees the old one first.
  if (*connection) PQfinish(*connection);
  *connection = PQconnectdb(m_url.c_str());
  if (PQstatus(*connection) != CONNECTION_OK) {
    *error = "cannot connect to " + m_description + ": " + Trimmed(PQerrorMessage(*connection));
    return false;
  }
  // The fields are the programs' UTF-8 texts, stored as they came.
  PQsetClientEncoding(*connection, "UTF8");
  // Notices ("already exists, skipping") are no news to anyone reading the service's output.
  PQsetNoticeProcessor(
      *connection, [](void*, const char*) {}, nullptr);
  return true;
}

bool PostgresEventStore::Ready(PGconn** connection, std::string* error) {
  // Reconnection happens only here, at the start of a call, so a call that fails on a broken
  // connection still returns its error and the next call opens the connection again.
  if (*connection && PQstatus(*connection) == CONNECTION_OK) return true;
  return Connect(connection, error);
}

bool PostgresEventStore::Open(const std::string& url, std::string* error) {
  m_url = url;
  // Passing no error-message pointer means an unparsable URL gives only this generic reason.
  PQconninfoOption* options = PQconninfoParse(url.c_str(), nullptr);
  if (!options) {
    *error = "not a PostgreSQL address: " + url;
    return false;
  }
  // The address without a password, for log lines.
  std::string host, port, database;
  // libpq ends the options array with an entry whose keyword is null, and an option left unset has
  // a null val.
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    const std::string key = o->keyword;
    if (!o->val) continue;
    if (key == "host") host = o->val;
    if (key == "port") port = o->val;
    if (key == "dbname") database = o->val;
  }
  PQconninfoFree(options);
  m_description =
      "postgresql " + (host.empty() ? "localhost" : host) + (port.empty() ? "" : ":" + port) + "/" + database;

  // The write mutex is held through the migration because the migration lambdas use m_write
  // directly.
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (!Connect(&m_write, error)) return false;
  MigrationConnection connection;
  connection.execute = [this](const std::string& sql, std::string* e) { return Exec(m_write, sql, e); };
  connection.queryNumber = [this](const std::string& sql, long long* value, std::string* e) {
    Result result = Run(m_write, sql, {});
    if (!Succeeded(m_write, result, e)) return false;
    *value = PQntuples(result.get()) > 0 && !PQgetisnull(result.get(), 0, 0)
                 ? std::stoll(PQgetvalue(result.get(), 0, 0))
                 : 0;
    return true;
  };
  // The advisory lock is a transaction lock, released at COMMIT or ROLLBACK, so a second instance
  // starting at the same time blocks here until the first commits, then reads the new version and
  // applies no steps.
  const bool migrated = Exec(m_write, "BEGIN", error) &&
                        Exec(m_write, "SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")", error) &&
                        MigrateSchema(SqlDialect::kPostgres, connection, error) && Exec(m_write, "COMMIT", error);
  if (!migrated) {
    std::string ignored;
    // The ROLLBACK's own error is dropped so that the reported error stays the one that stopped
    // the migration.
    Exec(m_write, "ROLLBACK", &ignored);
    *error = m_description + ": " + *error;
    return false;
  }
  return true;
}

bool PostgresEventStore::AddBatch(const std::vector<const UploadedEvent*>& events, std::string* error) {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (!Ready(&m_write, error)) return false;
  // One statement for the whole batch; the commit returns once the server has it on disk
  // (synchronous_commit, the server's default).
  std::string sql =
      "INSERT INTO events (received, time, day, device, attribution, campaign, bi_id, name, parameter, appkey,"
      " type, record) VALUES ";
  std::vector<std::string> values;
  // Twelve values per event, in the order of the column list above.
  values.reserve(events.size() * 12);
  // Every row of the batch gets the same received time.
  const std::string received = UtcNow();
  for (size_t i = 0; i < events.size(); ++i) {
    const UploadedEvent& e = *events[i];
    // With two events this produces "VALUES ($1, ..., $12), ($13, ..., $24)" once Numbered has
    // run.
    sql += i ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    values.push_back(received);
    values.push_back(e.time);
    values.push_back(DayOf(e.time));
    values.push_back(e.device);
    values.push_back(e.attribution);
    values.push_back(CampaignOf(e.attribution));
    for (const std::string* value : {&e.biId, &e.name, &e.parameter, &e.appKey, &e.type, &e.record})
      values.push_back(*value);
  }
  // Without an explicit BEGIN the single INSERT runs as its own transaction, so either the whole
  // batch is stored or none of it is.
  Result result = Run(m_write, sql, values);
  return Succeeded(m_write, result, error);
}

bool PostgresEventStore::Query(const std::string& sql, const std::vector<std::string>& values,
                               const std::function<bool(const Row&)>& visit, std::string* error) {
  std::lock_guard<std::mutex> lock(m_readMutex);
  if (!Ready(&m_read, error)) return false;
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  for (const std::string& value : values) {
    pointers.push_back(value.c_str());
    lengths.push_back(static_cast<int>(value.size()));
  }
  // The query is only sent here, so single-row mode can still be switched on before the first
  // result is fetched.
  if (!PQsendQueryParams(m_read, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr, pointers.data(),
                         lengths.data(), nullptr, 0)) {
    *error = Trimmed(PQerrorMessage(m_read));
    return false;
  }
  // Row by row, so that an export of millions of events needs no memory for them.
  PQsetSingleRowMode(m_read);
  bool ok = true;
  bool wanted = true;
  Row row;
  // PQgetResult is called until it returns null, which consumes every result of the query,
  // including an error that arrives after some rows.
  while (PGresult* raw = PQgetResult(m_read)) {
    Result result(raw, &PQclear);
    const ExecStatusType status = PQresultStatus(raw);
    // Once visit returns false, the remaining rows are still fetched but not passed on.
    if (status == PGRES_SINGLE_TUPLE && wanted) {
      row.resize(static_cast<size_t>(PQnfields(raw)));
      for (int c = 0; c < PQnfields(raw); ++c) {
        row[static_cast<size_t>(c)].assign(PQgetvalue(raw, 0, c), static_cast<size_t>(PQgetlength(raw, 0, c)));
      }
      // Stopping early still reads the rest, which leaves the connection ready for the next query.
      wanted = visit(row);
    } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && ok) {
      *error = Trimmed(PQresultErrorMessage(raw));
      ok = false;
    }
  }
  return ok;
}

bool PostgresEventStore::Execute(const std::string& sql, const std::vector<std::string>& values, long long* changed,
                                 std::string* error) {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (!Ready(&m_write, error)) return false;
  Result result = Run(m_write, sql, values);
  if (!Succeeded(m_write, result, error)) return false;
  if (changed) {
    // PQcmdTuples gives the affected-row count as text, and an empty string for commands that
    // report none, which becomes 0.
    const char* tuples = PQcmdTuples(result.get());
    *changed = tuples && *tuples ? std::stoll(tuples) : 0;
  }
  return true;
}
