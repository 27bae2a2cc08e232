// The HTTP side of the event log service: one POST per event at the upload path.
#pragma once

#include <string>

#include "tools/eventlog/EventStore.h"

// Serves until SIGINT or SIGTERM; false when the address cannot be bound.
bool ServeEvents(const std::string& host, int port, EventStore* store, std::string* error);
