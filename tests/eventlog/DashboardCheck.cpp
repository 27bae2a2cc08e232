/*
 * Loads the generated data set straight into the store with AddBatch, then serves the same
 * database with qmeventlog. For each filter in a table, it compares /api/summary with counts made
 * in SQL on that store: total events, distinct devices per funnel step, failures grouped by name
 * and reason, events per day and devices per version. The JSON is checked by exact substring, so
 * field order and number formatting are part of the test. A last pass checks that /dashboard shows
 * the unfiltered funnel, loads nothing from elsewhere, and that an impossible date gets 400.
 */
#include "DashboardCheck.h"

#include <gtest/gtest.h>

#include <memory>

#include "EventFixtures.h"
#include "tools/eventlog/OpenEventStore.h"
#include "tools/eventlog/TextEscape.h"

namespace evtest {

namespace {

struct Case {
  const char* what;
  std::string query;                // of /api/summary
  std::string where;                // the same filter in SQL, on the record's own fields
  std::vector<std::string> values;  // for the "?" in where
};

// Runs a single-value query and returns the first column of the last row. It returns -1 if no row
// came back.
long long Count(EventStore* store, const std::string& sql, const std::vector<std::string>& values) {
  long long n = -1;
  std::string error;
  EXPECT_TRUE(store->Query(
      sql, values,
      [&n](const EventStore::Row& row) {
        n = std::stoll(row[0]);
        return true;
      },
      &error))
      << sql << ": " << error;
  return n;
}

// Formats "name":value exactly as it must appear in the JSON. The value must already be JSON text,
// quoted where needed.
std::string Field(const std::string& name, const std::string& value) {
  return "\"" + name + "\":" + value;
}

}  // namespace

void ExpectDashboardMatchesSql(const std::string& db, const std::string& scratch) {
  std::string error;
  std::unique_ptr<EventStore> store = OpenEventStore(db, false, &error);
  ASSERT_TRUE(store) << error;
  const std::vector<EventSpec> specs = GeneratedDataSet();
  std::vector<UploadedEvent> events;
  // The events are parsed from real upload bodies, so they pass through the same parser as HTTP
  // uploads.
  for (const EventSpec& spec : specs) events.push_back(Parsed(spec));
  std::vector<const UploadedEvent*> batch;
  for (const UploadedEvent& e : events) batch.push_back(&e);
  ASSERT_TRUE(store->AddBatch(batch, &error)) << error;

  const int port = FreePort();
  ServiceProcess service;
  ASSERT_TRUE(service.Serve(db, port, {}, scratch + "/dashboard-service.log"));

  // An event uploaded without a campaign is expected to be stored with attribution "pc". One with
  // a campaign stores "gclid", the \x02 byte and the campaign, as UploadBody builds it.
  const std::string kNone = "pc";
  const std::string kChinese = std::string("gclid\x02") + "春节推广";
  const std::string kSpring = std::string("gclid\x02") + "spring";
  // The API's "to" day is inclusive, so the SQL uses an exclusive bound on the next day:
  // to=2026-03-04 becomes time < '2026-03-05'. A filter with only "from" has no upper bound.
  const Case cases[] = {
      {"everything", "", "1 = 1", {}},
      {"a time range", "from=2026-03-02&to=2026-03-04", "time >= ? AND time < ?", {"2026-03-02", "2026-03-05"}},
      {"one day", "from=2026-03-07&to=2026-03-07", "time >= ? AND time < ?", {"2026-03-07", "2026-03-08"}},
      {"a Chinese campaign", "campaign=" + EscapeQueryValue("春节推广"), "attribution = ?", {kChinese}},
      {"no campaign", "campaign=", "attribution = ?", {kNone}},
      {"a campaign in a time range",
       "campaign=spring&from=2026-03-03",
       "attribution = ? AND time >= ?",
       {kSpring, "2026-03-03"}},
      {"a range without events",
       "from=2027-01-01&to=2027-01-31",
       "time >= ? AND time < ?",
       {"2027-01-01", "2027-02-01"}},
  };
  const std::vector<std::pair<std::string, std::string>> funnel = {
      {"installer_started", "name = 'QM_DOWNLOAD_INSTALL_START'"},
      {"installer_succeeded", "name = 'QM_DOWNLOAD_INSTALL_SUCCESS'"},
      {"launcher_started", "name = 'LE_LauncherStart'"},
      {"game_installed", "(name = 'LE_InstallSuccess' OR name = 'LE_RPInstallSuccess')"},
      {"game_started", "name = 'LE_GameStartSuccess'"},
  };
  const std::string failures =
      "name IN ('QM_DOWNLOAD_INSTALL_FAIL', 'LE_UpdateSelfFail', 'LE_InstallByCPFail', 'LE_GamePatchFail',"
      " 'LE_GameRepaireFail', 'LE_RPInstallFail', 'LE_GameStartError')";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpAnswer answer = HttpGet(port, "/api/summary?" + c.query);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const std::string& json = answer.body;

    const long long total = Count(store.get(), "SELECT COUNT(*) FROM events WHERE " + c.where, c.values);
    // The total must sit directly before the funnel field, so a matching number elsewhere in the
    // JSON does not count.
    EXPECT_NE(json.find(",\"events\":" + std::to_string(total) + ",\"funnel\""), std::string::npos) << json;
    long long previous = -1;
    for (const auto& step : funnel) {
      const long long devices = Count(
          store.get(), "SELECT COUNT(DISTINCT device) FROM events WHERE " + step.second + " AND " + c.where, c.values);
      EXPECT_NE(json.find(Field("step", JsonString(step.first))), std::string::npos);
      const size_t at = json.find(Field("step", JsonString(step.first)));
      // The 11 is the 10 characters of "devices": plus the closing brace. For 357 devices, the 14
      // bytes at the match must read "devices":357}, so devices must be the last field of the step
      // object.
      EXPECT_EQ(json.substr(json.find("\"devices\":", at), 11 + std::to_string(devices).size()),
                "\"devices\":" + std::to_string(devices) + "}")
          << step.first;
      if (std::string(c.what) == "everything") {
        // The data set is no degenerate case: every step has devices, fewer than the one before.
        EXPECT_GT(devices, 0) << step.first;
        if (previous >= 0) {
          EXPECT_LT(devices, previous) << step.first;
        }
      }
      // previous is updated in every case but is compared only in the unfiltered one.
      previous = devices;
    }

    std::string error2;
    size_t failureRows = 0;
    ASSERT_TRUE(store->Query(
        "SELECT name, parameter, COUNT(*), COUNT(DISTINCT device) FROM events WHERE " + failures + " AND " + c.where +
            " GROUP BY name, parameter",
        c.values,
        [&](const EventStore::Row& row) {
          // Each (name, reason) group must appear in the JSON with both its event count and its
          // device count.
          ++failureRows;
          const std::string entry = "{" + Field("event", JsonString(row[0])) + "," +
                                    Field("reason", JsonString(row[1])) + "," + Field("events", row[2]) + "," +
                                    Field("devices", row[3]) + "}";
          EXPECT_NE(json.find(entry), std::string::npos) << entry;
          return true;
        },
        &error2))
        << error2;
    const size_t failuresAt = json.find("\"failures\":["), versionsAt = json.find("\"versions\":[");
    size_t shown = 0;
    // Counting "reason" keys between the failures and versions arrays catches JSON entries that
    // SQL does not have. This relies on failures coming before versions.
    for (size_t at = json.find("\"reason\":", failuresAt); at < versionsAt; at = json.find("\"reason\":", at + 1))
      ++shown;
    EXPECT_EQ(shown, failureRows);
    if (std::string(c.what) == "everything") {
      EXPECT_GT(failureRows, 3u);
    }

    // substr(time, 1, 10) takes the date part of the stored time, which is how the API groups
    // days.
    ASSERT_TRUE(store->Query(
        "SELECT substr(time, 1, 10), COUNT(*) FROM events WHERE " + c.where + " GROUP BY substr(time, 1, 10)", c.values,
        [&](const EventStore::Row& row) {
          const std::string entry = "{" + Field("day", JsonString(row[0])) + "," + Field("events", row[1]) + "}";
          EXPECT_NE(json.find(entry), std::string::npos) << entry;
          return true;
        },
        &error2))
        << error2;
    // LIKE '%Version' picks out the version events, such as LE_UpdateSelfVersion and
    // LE_GamePatchVersion in the data set.
    ASSERT_TRUE(store->Query(
        "SELECT name, parameter, COUNT(DISTINCT device) FROM events WHERE name LIKE '%Version' AND " + c.where +
            " GROUP BY name, parameter",
        c.values,
        [&](const EventStore::Row& row) {
          const std::string entry = "{" + Field("event", JsonString(row[0])) + "," +
                                    Field("version", JsonString(row[1])) + "," + Field("devices", row[2]) + "}";
          EXPECT_NE(json.find(entry), std::string::npos) << entry;
          return true;
        },
        &error2))
        << error2;
  }

  // The page shows the same funnel, and loads nothing from anywhere.
  const HttpAnswer page = HttpGet(port, "/dashboard");
  ASSERT_EQ(page.status, 200);
  for (const auto& step : funnel) {
    // The page is unfiltered, so its counts use the step's condition alone.
    const long long devices = Count(store.get(), "SELECT COUNT(DISTINCT device) FROM events WHERE " + step.second, {});
    EXPECT_NE(page.body.find("data-step=\"" + step.first + "\" data-devices=\"" + std::to_string(devices) + "\""),
              std::string::npos)
        << step.first;
  }
  EXPECT_NE(page.body.find("春节推广"), std::string::npos);
  // Any script tag, source attribute, absolute link, CSS import or url() would make the page load
  // something from elsewhere.
  for (const char* outside : {"<script", "src=", "http://", "https://", "@import", "url("}) {
    EXPECT_EQ(page.body.find(outside), std::string::npos) << outside;
  }
  // February 30 is not a date, so this filter must be refused.
  EXPECT_EQ(HttpGet(port, "/api/summary?from=2026-02-30").status, 400);
}

}  // namespace evtest
