#include "tools/eventlog/SchemaMigration.h"

#include <vector>

namespace {

struct Migration {
  std::vector<std::string> sqlite;
  std::vector<std::string> postgres;
};

// Step N brings a database from version N-1 to N. Version 1 is the table of the first service,
// which SQLite files made before the version table exist in already.
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> steps = {
      {{"CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL,"
        " time TEXT, device TEXT, attribution TEXT, bi_id TEXT, name TEXT NOT NULL, parameter TEXT,"
        " appkey TEXT, type TEXT, record BLOB)"},
       {"CREATE TABLE IF NOT EXISTS events (id BIGSERIAL PRIMARY KEY, received TEXT NOT NULL, time TEXT,"
        " device TEXT, attribution TEXT, bi_id TEXT, name TEXT NOT NULL, parameter TEXT, appkey TEXT,"
        " type TEXT, record TEXT)"}},
      // The campaign tag and the record's day get columns of their own, and the dashboard's
      // reads an index each that holds every column they need: by event (then parameter and
      // device: the funnel, the failures, the versions) and by day (the days, the campaigns).
      {{"ALTER TABLE events ADD COLUMN campaign TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE events ADD COLUMN day TEXT NOT NULL DEFAULT ''",
        "UPDATE events SET campaign = CASE WHEN substr(attribution, 1, 6) = 'gclid' || char(2)"
        " THEN substr(attribution, 7) ELSE '' END, day = COALESCE(substr(time, 1, 10), '')",
        "CREATE INDEX events_by_name ON events (name, parameter, device, day, campaign)",
        "CREATE INDEX events_by_day ON events (day, campaign)"},
       {"ALTER TABLE events ADD COLUMN campaign TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE events ADD COLUMN day TEXT NOT NULL DEFAULT ''",
        "UPDATE events SET campaign = CASE WHEN substr(attribution, 1, 6) = 'gclid' || chr(2)"
        " THEN substr(attribution, 7) ELSE '' END, day = COALESCE(substr(time, 1, 10), '')",
        "CREATE INDEX events_by_name ON events (name, parameter, device, day, campaign)",
        "CREATE INDEX events_by_day ON events (day, campaign)"}},
  };
  return steps;
}

}  // namespace

int LatestSchemaVersion() {
  return static_cast<int>(Migrations().size());
}

bool MigrateSchema(SqlDialect dialect, const MigrationConnection& connection, std::string* error) {
  if (!connection.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", error)) return false;
  long long current = 0;
  if (!connection.queryNumber("SELECT MAX(version) FROM schema_version", &current, error)) return false;
  if (current > LatestSchemaVersion()) {
    *error = "the database has schema version " + std::to_string(current) + ", newer than this qmeventlog knows (" +
             std::to_string(LatestSchemaVersion()) + "); use a newer qmeventlog";
    return false;
  }
  const auto& steps = Migrations();
  for (long long version = current + 1; version <= LatestSchemaVersion(); ++version) {
    const Migration& step = steps[static_cast<size_t>(version - 1)];
    for (const std::string& sql : dialect == SqlDialect::kSqlite ? step.sqlite : step.postgres) {
      if (!connection.execute(sql, error)) {
        *error = "schema step " + std::to_string(version) + ": " + *error;
        return false;
      }
    }
    if (!connection.execute("INSERT INTO schema_version (version) VALUES (" + std::to_string(version) + ")", error))
      return false;
  }
  return true;
}
