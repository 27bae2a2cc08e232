// The store on SQLite: schema steps on an old file, group commit, prune and export.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "EventFixtures.h"
#include "support/ScratchDir.h"
#include "tools/eventlog/EventExport.h"
#include "tools/eventlog/GroupCommit.h"
#include "tools/eventlog/SchemaMigration.h"
#include "tools/eventlog/SqliteEventStore.h"

namespace {

// Runs SQL on a database file outside the store, so a test can lay out a file as an older or newer
// service left it. A failing ASSERT here returns from this helper only, not from the calling test.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Gives the first column of a query's result as a number. The callback overwrites n for each row
// it is handed, and -1 remains when no row comes back.
long long Number(EventStore* store, const std::string& sql) {
  long long n = -1;
  std::string error;
  EXPECT_TRUE(store->Query(
      sql, {},
      [&n](const EventStore::Row& row) {
        n = std::stoll(row[0]);
        return true;
      },
      &error))
      << error;
  return n;
}

// The old table has no campaign or day column. After Open, the row whose attribution is 'gclid',
// char(2), '春节' must carry the campaign '春节', the 'pc' row an empty campaign, and both rows the
// day 2026-01-01 of their times.
TEST(EventStoreSchema, BringsAFileOfTheFirstServiceUpToDateAndKeepsItsEvents) {
  qmtest::ScratchDir dir;
  const std::string path = dir / "old.db";
  // The table as the first service made it, with no version table.
  Sql(path,
      "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL, time TEXT, device TEXT,"
      " attribution TEXT, bi_id TEXT, name TEXT NOT NULL, parameter TEXT, appkey TEXT, type TEXT, record BLOB);"
      "INSERT INTO events (received, time, device, attribution, name) VALUES"
      " ('2026-01-01 00:00:00', '2026-01-01 00:00:00', 'd1', 'gclid' || char(2) || '春节', 'LE_LauncherStart'),"
      " ('2026-01-01 00:00:01', '2026-01-01 00:00:01', 'd2', 'pc', 'LE_LauncherStart');");
  std::string error;
  {
    SqliteEventStore store;
    ASSERT_TRUE(store.Open(path, true, &error)) << error;
    EXPECT_EQ(Number(&store, "SELECT MAX(version) FROM schema_version"), LatestSchemaVersion());
    EXPECT_EQ(Number(&store, "SELECT COUNT(*) FROM events WHERE campaign = '春节'"), 1);
    EXPECT_EQ(Number(&store, "SELECT COUNT(*) FROM events WHERE campaign = ''"), 1);
    EXPECT_EQ(Number(&store, "SELECT COUNT(*) FROM events WHERE day = '2026-01-01'"), 2);
    // Adding through the current code shows the brought-up table takes a new event. That event is
    // why the count below is 3.
    ASSERT_TRUE(store.Add(evtest::Parsed({"LE_GameStartSuccess", ""}), &error)) << error;
  }
  // Opening again applies nothing twice.
  SqliteEventStore again;
  ASSERT_TRUE(again.Open(path, true, &error)) << error;
  // With one schema_version row per applied step, a count equal to the latest version shows that
  // reopening recorded no step a second time.
  EXPECT_EQ(Number(&again, "SELECT COUNT(*) FROM schema_version"), LatestSchemaVersion());
  EXPECT_EQ(Number(&again, "SELECT COUNT(*) FROM events"), 3);
}

// Version 99 is above any version this build knows, so Open must fail, and its error must name the
// version it found.
TEST(EventStoreSchema, RefusesADatabaseOfANewerService) {
  qmtest::ScratchDir dir;
  const std::string path = dir / "newer.db";
  Sql(path, "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (99);");
  SqliteEventStore store;
  std::string error;
  EXPECT_FALSE(store.Open(path, true, &error));
  EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
}

// A store whose commits the test lets through one at a time.
class GatedStore : public EventStore {
 public:
  // Counts the call as entered and wakes WaitUntilEntered, then blocks until Let has granted a
  // commit. The wait releases the mutex, so Let can run meanwhile. It records the batch size, and
  // when fail is set it reports "disk full".
  bool AddBatch(const std::vector<const UploadedEvent*>& events, std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait(lock, [this] { return open > 0; });
    --open;
    batches.push_back(events.size());
    if (fail) *error = "disk full";
    return !fail;
  }
  bool Query(const std::string&, const std::vector<std::string>&, const std::function<bool(const Row&)>&,
             std::string*) override {
    return true;
  }
  bool Execute(const std::string&, const std::vector<std::string>&, long long*, std::string*) override { return true; }
  std::string Describe() const override { return "gated"; }

  // Grants that many commits. A large grant lets every later batch through at once.
  void Let(int commits) {
    std::lock_guard<std::mutex> lock(mutex);
    open += commits;
    changed.notify_all();
  }
  void WaitUntilEntered(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return entered >= n; });
  }

  // Guards every field below. The test reads batches only after all threads have joined and the
  // GroupCommit has gone.
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0, open = 0;
  bool fail = false;
  std::vector<size_t> batches;
};

TEST(GroupCommit, AnswersOnlyAfterTheCommitAndGathersWhatArrivesMeanwhile) {
  // Runs twice so that a failing commit is also shown to hold its callers until it ends and to
  // pass its error to each of them.
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "a failing commit" : "commits that succeed");
    GatedStore store;
    store.fail = fail;
    std::atomic<int> answered{0}, accepted{0};
    {
      // Destroyed at the end of the block, before the counts and batch sizes are checked.
      GroupCommit commits(&store);
      const UploadedEvent event = evtest::Parsed({"LE_LauncherStart", ""});
      auto upload = [&] {
        std::string error;
        if (commits.Add(event, &error)) {
          ++accepted;
        } else {
          EXPECT_EQ(error, "disk full");
        }
        ++answered;
      };
      // The first upload is alone, so it enters AddBatch with a batch of one and stays there until
      // Let(1).
      std::thread first(upload);
      store.WaitUntilEntered(1);
      // The first event's commit is under way: nine more arrive and must wait for the next one.
      std::vector<std::thread> more;
      for (int i = 0; i < 9; ++i) more.emplace_back(upload);
      while (commits.Waiting() < 9) std::this_thread::yield();
      // Nobody has an answer while the first commit is held: Add returns only after its commit.
      EXPECT_EQ(answered.load(), 0);
      store.Let(1);
      first.join();
      EXPECT_EQ(answered.load(), 1);
      // The second commit starts with whatever was waiting at that moment, which is at least one
      // of the nine.
      store.WaitUntilEntered(2);
      // Grants more than enough for every remaining batch, however the nine were split.
      store.Let(100);
      for (std::thread& t : more) t.join();
    }
    EXPECT_EQ(answered.load(), 10);
    EXPECT_EQ(accepted.load(), fail ? 0 : 10);
    ASSERT_GE(store.batches.size(), 2u);
    EXPECT_EQ(store.batches[0], 1u);
    // Whatever was waiting when the second commit began went into it together.
    EXPECT_GT(store.batches[1], 1u);
  }
}

// Prune keeps everything from the given day on. 23:59:59 on 1 March is removed, while midnight on
// 2 March stays. A second prune with the same day removes 0.
TEST(EventStore, PruneRemovesTheEventsRecordedBeforeTheDay) {
  qmtest::ScratchDir dir;
  SqliteEventStore store;
  std::string error;
  ASSERT_TRUE(store.Open(dir / "e.db", false, &error)) << error;
  for (const char* time : {"2026-03-01 23:59:59", "2026-03-02 00:00:00", "2026-03-03 12:00:00"}) {
    evtest::EventSpec spec{"LE_LauncherStart", ""};
    spec.time = time;
    ASSERT_TRUE(store.Add(evtest::Parsed(spec), &error)) << error;
  }
  long long removed = -1;
  ASSERT_TRUE(store.Prune("2026-03-02", &removed, &error)) << error;
  EXPECT_EQ(removed, 1);
  const auto rows = evtest::StoredFields(&store);
  ASSERT_EQ(rows.size(), 2u);
  // StoredFields leaves out the number and the arrival time, so the first field is the event's own
  // time.
  EXPECT_EQ(rows[0][0], "2026-03-02 00:00:00");
  ASSERT_TRUE(store.Prune("2026-03-02", &removed, &error)) << error;
  EXPECT_EQ(removed, 0);
}

TEST(EventExport, WritesEveryFieldExactlyInCsvAndJsonLines) {
  qmtest::ScratchDir dir;
  SqliteEventStore store;
  std::string error;
  ASSERT_TRUE(store.Open(dir / "e.db", false, &error)) << error;
  // The parameter holds a comma, quotes, a line break, an ampersand and non-ASCII text to exercise
  // the quoting of both formats.
  evtest::EventSpec tricky{"LE_GamePatchFail", "a,\"b\"\nc & 磁盘"};
  tricky.campaign = "春节";
  tricky.device = "d1";
  ASSERT_TRUE(store.Add(evtest::Parsed(tricky), &error)) << error;
  ASSERT_TRUE(store.Add(evtest::Parsed({"LE_LauncherStart", ""}), &error)) << error;
  // The arrival time is set by the store, so it is read back to build the expected first line.
  std::string received;
  ASSERT_TRUE(store.Query(
      "SELECT received FROM events WHERE id = 1", {},
      [&received](const EventStore::Row& row) {
        received = row[0];
        return true;
      },
      &error));

  struct Case {
    ExportFormat format;
    std::string first;  // the line of the first event
    std::string header;
  } cases[] = {
      {ExportFormat::kCsv,
       "1," + received + ",2026-12-12 10:00:00,LE_GamePatchFail,\"a,\"\"b\"\"\nc & 磁盘\",UNITYPC\x02" +
           "0123456789abcdef0123456789abcdef01234567\x02" + "d1,gclid\x02" + "春节,,5093712648820,adevent,春节\r\n",
       "id,received,time,event,parameter,device,attribution,bi_id,appkey,type,campaign\r\n"},
      {ExportFormat::kJsonLines,
       "{\"id\":1,\"received\":\"" + received +
           "\",\"time\":\"2026-12-12 10:00:00\",\"event\":\"LE_GamePatchFail\",\"parameter\":\"a,\\\"b\\\"\\u000ac & "
           "磁盘\","
           "\"device\":\"UNITYPC\\u00020123456789abcdef0123456789abcdef01234567\\u0002d1\",\"attribution\":"
           "\"gclid\\u0002春节\",\"bi_id\":\"\",\"appkey\":\"5093712648820\",\"type\":\"adevent\",\"campaign\":"
           "\"春节\"}\n",
       ""},
  };
  for (const Case& c : cases) {
    // Each case reuses the same path, and "wb" truncates it.
    const std::string path = dir / "export";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    long long written = 0;
    ASSERT_TRUE(ExportEvents(&store, c.format, out, &written, &error)) << error;
    std::fclose(out);
    EXPECT_EQ(written, 2);
    const std::string text = qmtest::ReadFile(path);
    // Only the start of the file is compared, because the second event's line holds its own
    // arrival time.
    EXPECT_EQ(text.substr(0, c.header.size() + c.first.size()), c.header + c.first);
    // One line per event (the CSV's quoted line break inside a field included).
    size_t lines = 0;
    // The CSV counts 4: the header, the line break kept inside the quoted field, and two event
    // lines. JSON Lines escapes the break, leaving one line per event.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ++lines;
    EXPECT_EQ(lines, c.format == ExportFormat::kCsv ? 4u : 2u);
  }
}

}  // namespace
