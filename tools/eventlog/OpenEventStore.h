// The store a --db value names: a PostgreSQL URL ("postgresql://...") or an SQLite file.
#pragma once

#include <memory>
#include <string>

#include "tools/eventlog/EventStore.h"

// mustExist: an SQLite file is not created (the readers and housekeeping commands).
std::unique_ptr<EventStore> OpenEventStore(const std::string& db, bool mustExist, std::string* error);
