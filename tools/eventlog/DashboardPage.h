// The dashboard: one HTML page with its charts drawn here as inline SVG. It loads nothing else
// (no scripts, fonts, pictures or styles from anywhere), so it works on a machine without a network.
#pragma once

#include <string>

#include "tools/eventlog/EventSummary.h"

// token: carried in the filter form when the dashboard needs one ("" otherwise).
std::string DashboardPage(const SummaryFilter& filter, const EventSummary& summary, const std::string& source,
                          const std::string& token);
