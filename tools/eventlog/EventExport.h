// Every stored event, in arrival order, as CSV (a header line, RFC 4180 quoting) or JSON Lines
// (one object per line), for analysis elsewhere. Fields keep their exact bytes: the 0x02 inside
// device and attribution stays 0x02 in CSV and becomes \u0002 in JSON.
#pragma once

#include <cstdio>
#include <string>

#include "tools/eventlog/EventStore.h"

enum class ExportFormat { kCsv, kJsonLines };

bool ExportEvents(EventStore* store, ExportFormat format, std::FILE* out, long long* written, std::string* error);
