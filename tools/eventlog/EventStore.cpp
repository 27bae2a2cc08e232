/*
 * Implements the EventStore operations shared by every backend, each as SQL run through the
 * backend's Query or Execute. It also holds small text helpers for campaign tags, days and the
 * current UTC time.
 */
#include "tools/eventlog/EventStore.h"

#include <ctime>

namespace {

// The row indices in ForEach follow this column order, so adding or moving a column means
// renumbering them.
const char kEventColumns[] = "id, received, time, device, attribution, bi_id, name, parameter, appkey, type, record";

}  // namespace

bool EventStore::ForEach(const std::function<bool(const StoredEvent&)>& visit, std::string* error) {
  return Query(
      std::string("SELECT ") + kEventColumns + " FROM events ORDER BY id", {},
      [&visit](const Row& row) {
        StoredEvent s;
        // The id arrives as text, like every column, and is converted back to a number.
        s.id = std::stoll(row[0]);
        s.received = row[1];
        s.event.time = row[2];
        s.event.device = row[3];
        s.event.attribution = row[4];
        s.event.biId = row[5];
        s.event.name = row[6];
        s.event.parameter = row[7];
        s.event.appKey = row[8];
        s.event.type = row[9];
        s.event.record = row[10];
        return visit(s);
      },
      error);
}

bool EventStore::List(std::vector<StoredEvent>* events, std::string* error) {
  return ForEach(
      [events](const StoredEvent& s) {
        events->push_back(s);
        return true;
      },
      error);
}

bool EventStore::Prune(const std::string& beforeDate, long long* removed, std::string* error) {
  // The comparison is on text, so the date acts as a prefix. A time on beforeDate itself sorts
  // after the bare date and is kept; only earlier days are removed.
  return Execute("DELETE FROM events WHERE time < ?", {beforeDate}, removed, error);
}

bool EventStore::Count(long long* count, std::string* error) {
  *count = 0;
  return Query(
      "SELECT COUNT(*) FROM events", {},
      [count](const Row& row) {
        *count = std::stoll(row[0]);
        return true;
      },
      error);
}

std::string CampaignOf(const std::string& attribution) {
  static const std::string kPrefix = std::string("gclid") + '\x02';
  // compare only matches when the whole prefix is present, so short values like "pc" or "" give
  // "".
  return attribution.compare(0, kPrefix.size(), kPrefix) == 0 ? attribution.substr(kPrefix.size()) : "";
}

std::string DayOf(const std::string& time) {
  // A time shorter than ten characters comes back whole.
  return time.substr(0, 10);
}

std::string UtcNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the caller's struct, so concurrent calls do not share a buffer.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}
