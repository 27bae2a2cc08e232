// The dashboard's numbers as JSON, for /api/summary.
#pragma once

#include <string>

#include "tools/eventlog/EventSummary.h"

std::string SummaryJson(const SummaryFilter& filter, const EventSummary& summary);
