#include "tools/eventlog/OpenEventStore.h"

#include "tools/eventlog/PostgresEventStore.h"
#include "tools/eventlog/SqliteEventStore.h"

std::unique_ptr<EventStore> OpenEventStore(const std::string& db, bool mustExist, std::string* error) {
  if (IsPostgresUrl(db)) {
    auto store = std::make_unique<PostgresEventStore>();
    if (!store->Open(db, error)) return nullptr;
    return store;
  }
  auto store = std::make_unique<SqliteEventStore>();
  if (!store->Open(db, mustExist, error)) return nullptr;
  return store;
}
