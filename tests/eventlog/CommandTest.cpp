// The real qmeventlog on SQLite: its command line, who may see the dashboard, a SIGKILL under
// load, and the dashboard's numbers against SQL.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "DashboardCheck.h"
#include "EventFixtures.h"
#include "support/ScratchDir.h"
#include "tools/eventlog/OpenEventStore.h"

namespace {

// Each case runs qmeventlog once and checks its exit status. It also checks that the expected text
// appears in stdout for status 0, or in stderr otherwise. In this table, argument errors exit 2
// and failures at run time exit 1.
TEST(EventLogCommand, ExplainsItselfAndRefusesWhatItCannotDo) {
  qmtest::ScratchDir dir;
  const std::string db = dir / "events.db";
  // A service on a port: a second one there must not start.
  const int port = evtest::FreePort();
  evtest::ServiceProcess first;
  // This running service holds the port, so the second serve case must fail to listen.
  ASSERT_TRUE(first.Serve(db, port, {}, dir / "first.log"));

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string says;  // in the standard output (status 0) or error
  } cases[] = {
      {{"--help"}, 0, "Usage: qmeventlog serve"},
      {{"list", "--help"}, 0, "qmeventlog prune --db DB --before"},
      {{}, 2, "name a command"},
      {{"lst", "--db", db}, 2, "unknown command lst"},
      {{"list"}, 2, "list needs --db"},
      {{"list", "--db", dir / "missing.db"}, 1, "there is no event database " + (dir / "missing.db")},
      {{"serve", "--db", dir / "second.db", "--port", std::to_string(port)},
       1,
       "cannot listen on 127.0.0.1:" + std::to_string(port)},
      {{"serve", "--db", db, "--port", "70000"}, 2, "not a port: 70000"},
      {{"export", "--db", db, "--format", "xml"}, 2, "export needs --format csv or jsonl"},
      {{"prune", "--db", db, "--before", "2026-02-30"}, 2, "prune needs --before YYYY-MM-DD"},
      {{"prune", "--db", db, "--before", "2026-03-01"}, 0, "removed 0 events from before 2026-03-01"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    const int status = evtest::RunEventLog(c.arguments, &out, &err);
    std::string line;
    // The arguments, joined with spaces, label a failing case in the message.
    for (const std::string& a : c.arguments) line += a + " ";
    EXPECT_EQ(status, c.status) << line << "\n" << out << err;
    // Text is matched as a substring, so the messages may carry more words around it.
    EXPECT_NE((c.status == 0 ? out : err).find(c.says), std::string::npos) << line << "\n" << out << err;
  }
  // Neither the failed list nor the refused second service made a database.
  EXPECT_FALSE(qmtest::Exists(dir / "missing.db"));
  // The first service still takes every upload.
  EXPECT_EQ(evtest::HttpPostUpload(port, evtest::UploadBody({"LE_LauncherStart", ""})).body, "0");
}

TEST(EventLogDashboard, AnswersThisMachineOnlyOrWhoeverHasTheToken) {
  qmtest::ScratchDir dir;
  const int open = evtest::FreePort(), guarded = evtest::FreePort();
  evtest::ServiceProcess local, withToken;
  // One service runs without a token and one is started with --dashboard-token.
  ASSERT_TRUE(local.Serve(dir / "a.db", open, {}, dir / "a.log"));
  ASSERT_TRUE(withToken.Serve(dir / "b.db", guarded, {"--dashboard-token", "s3cret"}, dir / "b.log"));
  // Either forwarding header marks a request as relayed from another machine.
  const std::pair<std::string, std::string> relayed = {"X-Forwarded-For", "203.0.113.9"};
  struct Case {
    int port;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  } cases[] = {
      {open, "/api/summary", {}, 200},
      {open, "/dashboard", {}, 200},
      {open, "/api/summary", {relayed}, 403},
      {open, "/dashboard", {{"X-Real-IP", "203.0.113.9"}}, 403},
      {guarded, "/api/summary", {}, 403},
      {guarded, "/api/summary?token=wrong", {}, 403},
      {guarded, "/api/summary?token=s3cret", {relayed}, 200},
      {guarded, "/dashboard", {{"Authorization", "Bearer s3cret"}, relayed}, 200},
      {guarded, "/dashboard", {{"Authorization", "Bearer s3cre"}}, 403},
  };
  // Without a token, only direct requests are served, and any forwarding header gets 403. With a
  // token, every request lacking the exact token gets 403, even a local one. The right token, in
  // the query or as a Bearer header, is served even when relayed. A token missing its last
  // character is refused.
  for (const Case& c : cases) {
    EXPECT_EQ(evtest::HttpGet(c.port, c.target, c.headers).status, c.status)
        << c.port << c.target << (c.headers.empty() ? "" : " " + c.headers[0].first);
  }
  // The uploads need no token.
  EXPECT_EQ(evtest::HttpPostUpload(guarded, evtest::UploadBody({"LE_LauncherStart", ""})).body, "0");
  // With a token, the page's filter form carries it along.
  EXPECT_NE(evtest::HttpGet(guarded, "/dashboard?token=s3cret").body.find("name=\"token\" value=\"s3cret\""),
            std::string::npos);
}

TEST(EventLogService, LosesNoAcknowledgedEventWhenKilledUnderLoad) {
  qmtest::ScratchDir dir;
  const std::string db = dir / "events.db";
  const int port = evtest::FreePort();
  evtest::ServiceProcess service;
  ASSERT_TRUE(service.Serve(db, port, {}, dir / "service.log"));

  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<int> sent{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> clients;
  // Sixteen clients each send up to 100,000 uploads with unique parameters, until the killed flag
  // is set.
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < 100000 && !killed; ++i) {
        const std::string parameter = "client" + std::to_string(c) + "-" + std::to_string(i);
        if (evtest::HttpPostUpload(port, evtest::UploadBody({"LE_GamePatchDown", parameter})).body == "0") {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.insert(parameter);
        }
        ++sent;
      }
    });
  }
  // Kill in the middle of the load, once a good number of uploads went through.
  while (sent < 1500) std::this_thread::yield();
  // Kill waits for the process to end, so any upload sent after the flag is set cannot be
  // acknowledged.
  service.Kill(SIGKILL);
  killed = true;
  for (std::thread& t : clients) t.join();

  std::string error;
  // The file is reopened after the SIGKILL. The test checks that it opens and that every
  // acknowledged parameter (column 6) is in it.
  std::unique_ptr<EventStore> store = OpenEventStore(db, true, &error);
  ASSERT_TRUE(store) << error;
  std::set<std::string> stored;
  for (const auto& row : evtest::StoredFields(store.get())) stored.insert(row[6]);
  size_t missing = 0;
  for (const std::string& p : acknowledged) missing += stored.count(p) ? 0 : 1;
  // The kill comes after 1,500 attempts, so at least 1,000 acknowledged uploads shows the load was
  // really under way.
  EXPECT_GE(acknowledged.size(), 1000u);
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged";
}

TEST(EventLogDashboard, NumbersEqualSqlCountsOnSqlite) {
  qmtest::ScratchDir dir;
  evtest::ExpectDashboardMatchesSql(dir / "dashboard.db", dir.path());
}

}  // namespace
