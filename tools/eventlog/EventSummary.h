// The numbers the dashboard shows, counted by the store in SQL: the install funnel, events per
// day, failures by event and reason, the versions reported, the campaigns seen. Days are the
// players' own, taken from the record time.
#pragma once

#include <string>
#include <vector>

#include "tools/eventlog/EventStore.h"

struct SummaryFilter {
  std::string from, to;  // "YYYY-MM-DD", both days included; empty for no bound
  bool byCampaign = false;
  std::string campaign;  // with byCampaign: only this tag ("" for events without one)
};

struct FunnelStep {
  std::string key;    // "installer_started", ...
  std::string label;  // what the page shows
  std::vector<std::string> events;
  long long devices = 0;  // devices that reported one of the events
};

struct DayCount {
  std::string day;
  long long events = 0;
};

struct FailureCount {
  std::string event, reason;
  long long events = 0, devices = 0;
};

struct VersionCount {
  std::string event, version;
  long long devices = 0;
};

struct CampaignCount {
  std::string campaign;
  long long events = 0;
};

struct EventSummary {
  long long events = 0;
  std::vector<FunnelStep> funnel;
  std::vector<DayCount> days;            // oldest first
  std::vector<FailureCount> failures;    // most frequent first
  std::vector<VersionCount> versions;    // by event, then most devices first
  std::vector<CampaignCount> campaigns;  // every tag in the time range, whatever the campaign filter
};

// The funnel's steps with their events and no counts.
std::vector<FunnelStep> FunnelSteps();
// The events that report a failure, and those that report a release version.
const std::vector<std::string>& FailureEvents();
const std::vector<std::string>& VersionEvents();

// False for a date that is not a real "YYYY-MM-DD".
bool IsDate(const std::string& text);

bool Summarize(EventStore* store, const SummaryFilter& filter, EventSummary* summary, std::string* error);
