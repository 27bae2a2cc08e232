// The schema of the event store, created and brought up to date by the service itself. The table
// "schema_version" holds the steps applied; a database made by a newer service is refused.
#pragma once

#include <functional>
#include <string>

enum class SqlDialect { kSqlite, kPostgres };

struct MigrationConnection {
  // Runs statements that return no rows.
  std::function<bool(const std::string& sql, std::string* error)> execute;
  // The first column of the first row as a number; 0 for no row or NULL.
  std::function<bool(const std::string& sql, long long* value, std::string* error)> queryNumber;
};

// The newest schema version this build writes.
int LatestSchemaVersion();

// Applies the missing steps inside the transaction the caller opened; the caller commits.
bool MigrateSchema(SqlDialect dialect, const MigrationConnection& connection, std::string* error);
