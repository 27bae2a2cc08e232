/*
 * Computes the dashboard's numbers with a few grouped SQL queries over the events table's day and
 * campaign columns. Where and InList build WHERE text and push the bound values in placeholder
 * order, so each value vector must be filled in the same order the SQL text is joined. Summarize
 * resets the summary, then runs one query for days and campaigns, one per funnel step, and one for
 * failures and versions together, then sorts the last two in memory. IsDate checks the from and to
 * bounds before any of this.
 */
#include "tools/eventlog/EventSummary.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <tuple>

namespace {

// " AND ..." for the time range and the campaign, with its values.
std::string Where(const SummaryFilter& filter, bool withCampaign, std::vector<std::string>* values) {
  // Both bounds are inclusive whole days. withCampaign is false only for the query that must still
  // see every campaign.
  std::string sql;
  if (!filter.from.empty()) {
    sql += " AND day >= ?";
    values->push_back(filter.from);
  }
  if (!filter.to.empty()) {
    sql += " AND day <= ?";
    values->push_back(filter.to);
  }
  if (withCampaign && filter.byCampaign) {
    sql += " AND campaign = ?";
    values->push_back(filter.campaign);
  }
  return sql;
}

std::string InList(const std::vector<std::string>& names, std::vector<std::string>* values) {
  // Two names give "name IN (?, ?)", and both names are appended to values.
  std::string sql = "name IN (";
  for (size_t i = 0; i < names.size(); ++i) {
    sql += i ? ", ?" : "?";
    values->push_back(names[i]);
  }
  return sql + ")";
}

long long Number(const std::string& text) {
  // An empty text, which is how the store hands over NULL, counts as zero.
  return text.empty() ? 0 : std::stoll(text);
}

}  // namespace

std::vector<FunnelStep> FunnelSteps() {
  return {
      {"installer_started", "安装器启动 Installer started", {"QM_DOWNLOAD_INSTALL_START"}, 0},
      {"installer_succeeded", "安装器完成 Installer succeeded", {"QM_DOWNLOAD_INSTALL_SUCCESS"}, 0},
      {"launcher_started", "启动器启动 Launcher started", {"LE_LauncherStart"}, 0},
      {"game_installed", "游戏安装完成 Game installed", {"LE_InstallSuccess", "LE_RPInstallSuccess"}, 0},
      {"game_started", "游戏启动 Game started", {"LE_GameStartSuccess"}, 0},
  };
}

const std::vector<std::string>& FailureEvents() {
  static const std::vector<std::string> names = {"QM_DOWNLOAD_INSTALL_FAIL", "LE_UpdateSelfFail",  "LE_InstallByCPFail",
                                                 "LE_GamePatchFail",         "LE_GameRepaireFail", "LE_RPInstallFail",
                                                 "LE_GameStartError"};
  return names;
}

const std::vector<std::string>& VersionEvents() {
  static const std::vector<std::string> names = {"LE_UpdateSelfVersion", "LE_GamePatchVersion", "LE_GameRepaireVersion",
                                                 "LE_RPInstallVersion"};
  return names;
}

bool IsDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  // Day 00 is rejected here; a day too large for its month is caught below.
  if (month < 1 || month > 12 || day < 1) return false;
  // A day past the month's end comes back as another date.
  std::tm probe{};
  probe.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  probe.tm_mon = month - 1;
  probe.tm_mday = day;
  // timegm normalises a day past the month's end into the next month; for example, month 02 day 30
  // comes back as another month and day, so the check below fails.
  const std::time_t t = timegm(&probe);
  std::tm normal{};
  gmtime_r(&t, &normal);
  return normal.tm_mday == day && normal.tm_mon == month - 1;
}

bool Summarize(EventStore* store, const SummaryFilter& filter, EventSummary* summary, std::string* error) {
  *summary = EventSummary();
  // Each query reads one index only; a million events take a few of its passes, no more.
  // Days, totals and campaigns: one pass over the time index, the campaign filter applied here
  // since the campaign list ignores it.
  std::vector<std::string> values;
  // values receives only the time bounds; the campaign filter is applied in the visitor instead.
  const std::string timeWhere = Where(filter, false, &values);
  std::map<std::string, long long> days, campaigns;
  if (!store->Query(
          "SELECT day, campaign, COUNT(*) FROM events WHERE 1 = 1" + timeWhere + " GROUP BY day, campaign", values,
          [&](const EventStore::Row& row) {
            // Each row is one day-and-campaign pair. Its count always goes to the campaign list,
            // but goes to the day totals and the event total only when it passes the campaign
            // filter.
            const long long n = Number(row[2]);
            campaigns[row[1]] += n;
            if (filter.byCampaign && row[1] != filter.campaign) return true;
            days[row[0]] += n;
            summary->events += n;
            return true;
          },
          error))
    return false;
  // std::map iterates in key order, so days come out oldest first as the page expects.
  for (const auto& day : days) summary->days.push_back({day.first, day.second});
  for (const auto& campaign : campaigns) summary->campaigns.push_back({campaign.first, campaign.second});

  summary->funnel = FunnelSteps();
  for (FunnelStep& step : summary->funnel) {
    std::vector<std::string> stepValues;
    // The step's event names go into the values first, then the filter's bounds, matching their
    // order in the SQL.
    const std::string in = InList(step.events, &stepValues);
    const std::string stepWhere = Where(filter, true, &stepValues);
    // COUNT(DISTINCT device) counts a device once even when it sent several of the step's events,
    // as with the two game-installed events.
    if (!store->Query(
            "SELECT COUNT(DISTINCT device) FROM events WHERE " + in + stepWhere, stepValues,
            [&step](const EventStore::Row& row) {
              step.devices = Number(row[0]);
              return true;
            },
            error))
      return false;
  }

  // Failures and versions: one pass over their events in the event index.
  std::vector<std::string> names = FailureEvents();
  // Failure and version events share one query; the set below tells their rows apart afterwards.
  names.insert(names.end(), VersionEvents().begin(), VersionEvents().end());
  const std::set<std::string> failureNames(FailureEvents().begin(), FailureEvents().end());
  std::vector<std::string> reportValues;
  std::string reportSql =
      "SELECT name, parameter, COUNT(*), COUNT(DISTINCT device) FROM events WHERE " + InList(names, &reportValues);
  reportSql += Where(filter, true, &reportValues) + " GROUP BY name, parameter";
  if (!store->Query(
          reportSql, reportValues,
          [&](const EventStore::Row& row) {
            if (failureNames.count(row[0])) {
              summary->failures.push_back({row[0], row[1], Number(row[2]), Number(row[3])});
            } else {
              // Version rows keep only the distinct-device count, from the fourth column.
              summary->versions.push_back({row[0], row[1], Number(row[3])});
            }
            return true;
          },
          error))
    return false;
  // Most events first; ties go alphabetically by event and then reason, so equal counts keep a
  // fixed order.
  std::sort(summary->failures.begin(), summary->failures.end(), [](const FailureCount& a, const FailureCount& b) {
    return a.events != b.events ? a.events > b.events : std::tie(a.event, a.reason) < std::tie(b.event, b.reason);
  });
  // Grouped by event name, and within one event the version on the most devices comes first, with
  // ties by version text.
  std::sort(summary->versions.begin(), summary->versions.end(), [](const VersionCount& a, const VersionCount& b) {
    return a.event != b.event ? a.event < b.event
                              : (a.devices != b.devices ? a.devices > b.devices : a.version < b.version);
  });
  return true;
}
