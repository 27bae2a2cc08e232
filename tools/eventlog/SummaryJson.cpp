/*
 * Builds the /api/summary body as one JSON object by string concatenation: the filter first, then
 * the total event count, then arrays for the funnel, days, failures, versions and campaigns, each
 * in the order the summary holds them. Text goes through JsonString and numbers are written in
 * decimal.
 */
#include "tools/eventlog/SummaryJson.h"

#include "tools/eventlog/TextEscape.h"

namespace {

std::string Number(long long value) {
  return std::to_string(value);
}

}  // namespace

std::string SummaryJson(const SummaryFilter& filter, const EventSummary& summary) {
  // When the filter does not select a campaign, the campaign is written as JSON null instead of a
  // string.
  std::string json = "{\"filter\":{\"from\":" + JsonString(filter.from) + ",\"to\":" + JsonString(filter.to) +
                     ",\"campaign\":" + (filter.byCampaign ? JsonString(filter.campaign) : "null") + "}";
  json += ",\"events\":" + Number(summary.events);
  json += ",\"funnel\":[";
  for (size_t i = 0; i < summary.funnel.size(); ++i) {
    const FunnelStep& step = summary.funnel[i];
    // Every item but the first is preceded by a comma, and the std::string turns what would
    // otherwise be two C strings added together into a string concatenation.
    json += (i ? ",{" : "{") + std::string("\"step\":") + JsonString(step.key) +
            ",\"label\":" + JsonString(step.label) + ",\"devices\":" + Number(step.devices) + "}";
  }
  json += "],\"days\":[";
  for (size_t i = 0; i < summary.days.size(); ++i) {
    json += (i ? ",{" : "{") + std::string("\"day\":") + JsonString(summary.days[i].day) +
            ",\"events\":" + Number(summary.days[i].events) + "}";
  }
  json += "],\"failures\":[";
  for (size_t i = 0; i < summary.failures.size(); ++i) {
    const FailureCount& f = summary.failures[i];
    json += (i ? ",{" : "{") + std::string("\"event\":") + JsonString(f.event) + ",\"reason\":" + JsonString(f.reason) +
            ",\"events\":" + Number(f.events) + ",\"devices\":" + Number(f.devices) + "}";
  }
  json += "],\"versions\":[";
  for (size_t i = 0; i < summary.versions.size(); ++i) {
    const VersionCount& v = summary.versions[i];
    json += (i ? ",{" : "{") + std::string("\"event\":") + JsonString(v.event) +
            ",\"version\":" + JsonString(v.version) + ",\"devices\":" + Number(v.devices) + "}";
  }
  json += "],\"campaigns\":[";
  for (size_t i = 0; i < summary.campaigns.size(); ++i) {
    json += (i ? ",{" : "{") + std::string("\"campaign\":") + JsonString(summary.campaigns[i].campaign) +
            ",\"events\":" + Number(summary.campaigns[i].events) + "}";
  }
  // Closes the last array and the outer object and ends with a newline, so an empty summary still
  // yields valid JSON with empty arrays.
  return json + "]}\n";
}
