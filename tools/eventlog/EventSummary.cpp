#include "tools/eventlog/EventSummary.h"

#include <algorithm>
#include <ctime>
#include <tuple>

namespace {

// The day after a valid date, for an upper bound that holds every time of the last day.
std::string NextDay(const std::string& date) {
  std::tm day{};
  day.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(date.substr(5, 2)) - 1;
  day.tm_mday = std::stoi(date.substr(8, 2)) + 1;
  const std::time_t t = timegm(&day);
  std::tm normal{};
  gmtime_r(&t, &normal);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &normal);
  return text;
}

// " AND ..." for the time range and the campaign, with its values.
std::string Where(const SummaryFilter& filter, bool withCampaign, std::vector<std::string>* values) {
  std::string sql;
  if (!filter.from.empty()) {
    sql += " AND time >= ?";
    values->push_back(filter.from);
  }
  if (!filter.to.empty()) {
    sql += " AND time < ?";
    values->push_back(NextDay(filter.to));
  }
  if (withCampaign && filter.byCampaign) {
    sql += " AND campaign = ?";
    values->push_back(filter.campaign);
  }
  return sql;
}

std::string InList(const std::vector<std::string>& names, std::vector<std::string>* values) {
  std::string sql = "name IN (";
  for (size_t i = 0; i < names.size(); ++i) {
    sql += i ? ", ?" : "?";
    values->push_back(names[i]);
  }
  return sql + ")";
}

long long Number(const std::string& text) { return text.empty() ? 0 : std::stoll(text); }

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
  static const std::vector<std::string> names = {
      "QM_DOWNLOAD_INSTALL_FAIL", "LE_UpdateSelfFail", "LE_InstallByCPFail", "LE_GamePatchFail",
      "LE_GameRepaireFail",       "LE_RPInstallFail",  "LE_GameStartError"};
  return names;
}

const std::vector<std::string>& VersionEvents() {
  static const std::vector<std::string> names = {"LE_UpdateSelfVersion", "LE_GamePatchVersion",
                                                 "LE_GameRepaireVersion", "LE_RPInstallVersion"};
  return names;
}

bool IsDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  if (month < 1 || month > 12 || day < 1) return false;
  // A day past the month's end comes back as another date.
  std::tm probe{};
  probe.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  probe.tm_mon = month - 1;
  probe.tm_mday = day;
  const std::time_t t = timegm(&probe);
  std::tm normal{};
  gmtime_r(&t, &normal);
  return normal.tm_mday == day && normal.tm_mon == month - 1;
}

bool Summarize(EventStore* store, const SummaryFilter& filter, EventSummary* summary, std::string* error) {
  *summary = EventSummary();
  std::vector<std::string> values;
  std::string where = Where(filter, true, &values);
  if (!store->Query("SELECT COUNT(*) FROM events WHERE 1 = 1" + where, values,
                    [summary](const EventStore::Row& row) {
                      summary->events = Number(row[0]);
                      return true;
                    },
                    error))
    return false;

  summary->funnel = FunnelSteps();
  for (FunnelStep& step : summary->funnel) {
    std::vector<std::string> stepValues;
    const std::string in = InList(step.events, &stepValues);
    const std::string stepWhere = Where(filter, true, &stepValues);
    if (!store->Query("SELECT COUNT(DISTINCT device) FROM events WHERE " + in + stepWhere, stepValues,
                      [&step](const EventStore::Row& row) {
                        step.devices = Number(row[0]);
                        return true;
                      },
                      error))
      return false;
  }

  if (!store->Query("SELECT substr(time, 1, 10) AS day, COUNT(*) FROM events WHERE 1 = 1" + where +
                        " GROUP BY day",
                    values,
                    [summary](const EventStore::Row& row) {
                      summary->days.push_back({row[0], Number(row[1])});
                      return true;
                    },
                    error))
    return false;

  std::vector<std::string> failureValues;
  std::string failureSql = "SELECT name, parameter, COUNT(*), COUNT(DISTINCT device) FROM events WHERE " +
                           InList(FailureEvents(), &failureValues);
  failureSql += Where(filter, true, &failureValues) + " GROUP BY name, parameter";
  if (!store->Query(failureSql, failureValues,
                    [summary](const EventStore::Row& row) {
                      summary->failures.push_back({row[0], row[1], Number(row[2]), Number(row[3])});
                      return true;
                    },
                    error))
    return false;
  std::sort(summary->failures.begin(), summary->failures.end(), [](const FailureCount& a, const FailureCount& b) {
    return a.events != b.events ? a.events > b.events : std::tie(a.event, a.reason) < std::tie(b.event, b.reason);
  });

  std::vector<std::string> versionValues;
  std::string versionSql =
      "SELECT name, parameter, COUNT(DISTINCT device) FROM events WHERE " + InList(VersionEvents(), &versionValues);
  versionSql += Where(filter, true, &versionValues) + " GROUP BY name, parameter";
  if (!store->Query(versionSql, versionValues,
                    [summary](const EventStore::Row& row) {
                      summary->versions.push_back({row[0], row[1], Number(row[2])});
                      return true;
                    },
                    error))
    return false;
  std::sort(summary->versions.begin(), summary->versions.end(), [](const VersionCount& a, const VersionCount& b) {
    return a.event != b.event ? a.event < b.event
                              : (a.devices != b.devices ? a.devices > b.devices : a.version < b.version);
  });

  std::vector<std::string> campaignValues;
  const std::string campaignWhere = Where(filter, false, &campaignValues);
  if (!store->Query("SELECT campaign, COUNT(*) FROM events WHERE 1 = 1" + campaignWhere + " GROUP BY campaign",
                    campaignValues,
                    [summary](const EventStore::Row& row) {
                      summary->campaigns.push_back({row[0], Number(row[1])});
                      return true;
                    },
                    error))
    return false;
  // Byte order on every backend, whatever the database's collation.
  std::sort(summary->campaigns.begin(), summary->campaigns.end(),
            [](const CampaignCount& a, const CampaignCount& b) { return a.campaign < b.campaign; });
  std::sort(summary->days.begin(), summary->days.end(),
            [](const DayCount& a, const DayCount& b) { return a.day < b.day; });
  return true;
}
