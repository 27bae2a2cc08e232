// The HTTP side of the event log service: one POST per event at the upload path, answered "0"
// once the event is stored; the dashboard at /dashboard and its numbers under /api/.
#pragma once

#include <string>

#include "tools/eventlog/EventStore.h"

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 18090;
  // Without a token the dashboard and the API answer only requests made on this machine
  // directly (not relayed by a proxy); with one they answer whoever presents it.
  std::string dashboardToken;
  bool verbose = false;  // a line per stored event
};

// Serves until SIGINT or SIGTERM; false when the address cannot be bound (also when another
// process listens there already).
bool ServeEvents(const ServiceOptions& options, EventStore* store, std::string* error);
