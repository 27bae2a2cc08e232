// The event service on PostgreSQL, as scripts/eventlog-cluster.sh runs it: a real server started
// once for this test program (as an unprivileged user when the tests run as root), two service
// instances and nginx in front.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "DashboardCheck.h"
#include "EventFixtures.h"
#include "support/ScratchDir.h"
#include "tools/eventlog/OpenEventStore.h"

namespace {

// Holds the cluster's folder and ports. Script hands all of them to scripts/eventlog-cluster.sh as
// environment variables, so the script and the tests agree on where everything listens.
struct Cluster {
  std::string dir;
  int nginxPort = 0, pgPort = 0, instancePorts[2] = {0, 0};
  // Connection URL of the qmevents database, which several tests share; they keep their rows apart
  // with a per-process marker.
  std::string url() const { return "postgresql://qm@127.0.0.1:" + std::to_string(pgPort) + "/qmevents"; }
  std::string database(const std::string& name) const {
    return "postgresql://qm@127.0.0.1:" + std::to_string(pgPort) + "/" + name;
  }
  // Runs one script command with every port and the folder in its environment, appending its
  // output to script.log in the cluster folder. It returns the raw std::system status, which is 0
  // only on success.
  int Script(const std::string& command) const {
    const std::string line = "QM_CLUSTER_VERBOSE=1 QM_CLUSTER_DIR=" + dir + " QM_CLUSTER_PORT=" + std::to_string(nginxPort) +
                             " QM_CLUSTER_PG_PORT=" + std::to_string(pgPort) + " QM_CLUSTER_INSTANCE_PORTS='" +
                             std::to_string(instancePorts[0]) + " " + std::to_string(instancePorts[1]) +
                             "' QM_CLUSTER_BIN=" + qmtest::BinDir() + " bash " + qmtest::SourceDir() +
                             "/scripts/eventlog-cluster.sh " + command + " >>" + dir + "/script.log 2>&1";
    return std::system(line.c_str());
  }
};

// Set only once the cluster has started. Each test asserts it first, so a failed start fails the
// tests instead of dereferencing null.
Cluster* g_cluster = nullptr;

// The cluster lives in /tmp: PostgreSQL's own user must reach its data folder, which a build
// tree below a private home would not let it.
class ClusterEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/qm-eventlog-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the created folder.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_cluster.dir = pattern;
    // Four free ports from FreePort: one each for nginx, PostgreSQL and the two service instances.
    m_cluster.nginxPort = evtest::FreePort();
    m_cluster.pgPort = evtest::FreePort();
    m_cluster.instancePorts[0] = evtest::FreePort();
    m_cluster.instancePorts[1] = evtest::FreePort();
    const int status = m_cluster.Script("start");
    // The log is read before the status check so that a failed start shows the script's own
    // output.
    std::ifstream log(m_cluster.dir + "/script.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << text;
    g_cluster = &m_cluster;
  }
  void TearDown() override {
    // An empty dir means mkdtemp never succeeded, so there is nothing to stop or remove.
    if (!m_cluster.dir.empty()) {
      m_cluster.Script("stop");
      std::system(("rm -rf " + m_cluster.dir).c_str());
    }
  }

 private:
  Cluster m_cluster;
};

// Registered during static initialisation, so gtest runs SetUp before the first test and TearDown
// after the last. gtest takes ownership of the environment object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

// Opens an event store from an SQLite path or a PostgreSQL URL. On failure it marks the test
// failed and returns a null pointer.
std::unique_ptr<EventStore> Open(const std::string& db) {
  std::string error;
  std::unique_ptr<EventStore> store = OpenEventStore(db, true, &error);
  EXPECT_TRUE(store) << error;
  return store;
}

// A fresh database on the cluster's server, for a test that needs to count alone.
std::string FreshDatabase(const std::string& name) {
  // Connects through the qmevents database to issue the DROP and the CREATE.
  std::unique_ptr<EventStore> store = Open(g_cluster->url());
  std::string error;
  // The DROP's result is not checked, because on the first run there is nothing to drop. Dropping
  // first means the counts start from an empty database even after an earlier run.
  store->Execute("DROP DATABASE IF EXISTS " + name, {}, nullptr, &error);
  EXPECT_TRUE(store->Execute("CREATE DATABASE " + name, {}, nullptr, &error)) << error;
  return g_cluster->database(name);
}

TEST(EventCluster, BothBackendsStoreTheSameUploadIdentically) {
  ASSERT_TRUE(g_cluster);
  qmtest::ScratchDir dir;
  const std::string pg = FreshDatabase("qm_identical");
  // One service runs on a SQLite file and one on PostgreSQL, each on its own port, and both are
  // fed the same bodies.
  const int sqlitePort = evtest::FreePort(), pgPort = evtest::FreePort();
  evtest::ServiceProcess onSqlite, onPostgres;
  ASSERT_TRUE(onSqlite.Serve(dir / "events.db", sqlitePort, {}, dir / "sqlite.log"));
  ASSERT_TRUE(onPostgres.Serve(pg, pgPort, {}, dir / "pg.log"));
  // The parameters hold Chinese text, form-encoding characters, quotes, a backslash, a tab and an
  // emoji, to show that both backends keep the bytes alike.
  std::vector<evtest::EventSpec> uploads = {
      {"QM_DOWNLOAD_INSTALL_START", ""},   {"LE_InstallByCPFail", "磁盘空间不足"},
      {"LE_GamePatchFail", "a&b=c%20+d"},  {"LE_GameStartError", "quote ' and \" backslash \\ tab\t"},
      {"LE_UpdateSelfVersion", "1.0.8 😀"},
  };
  uploads[0].campaign = "春节推广";
  uploads[1].campaign = "spring";
  for (const evtest::EventSpec& spec : uploads) {
    const std::string body = evtest::UploadBody(spec);
    // A body of "0" is the service's acknowledgement of the upload.
    EXPECT_EQ(evtest::HttpPostUpload(sqlitePort, body).body, "0");
    EXPECT_EQ(evtest::HttpPostUpload(pgPort, body).body, "0");
  }
  // A record with an extra field keeps it in the parameter, on both.
  const std::string extra = evtest::UploadBody({"LE_GamePatchDown", "p"}) + "\x01tail";
  EXPECT_EQ(evtest::HttpPostUpload(sqlitePort, extra).body, "0");
  EXPECT_EQ(evtest::HttpPostUpload(pgPort, extra).body, "0");
  // Bytes that are not UTF-8 are refused by both, and stored by neither.
  std::string notUtf8 = evtest::UploadBody({"LE_X", "p"});
  // Replacing the body's last byte with 0xff makes the body invalid UTF-8.
  notUtf8.back() = '\xff';
  EXPECT_EQ(evtest::HttpPostUpload(sqlitePort, notUtf8).status, 400);
  EXPECT_EQ(evtest::HttpPostUpload(pgPort, notUtf8).status, 400);

  auto sqlite = Open(dir / "events.db");
  auto postgres = Open(pg);
  const auto a = evtest::StoredFields(sqlite.get());
  const auto b = evtest::StoredFields(postgres.get());
  // The expected rows are the five uploads plus the one with the extra field; the two refused
  // bodies must not appear. In StoredFields, column 6 is the parameter and column 3 the campaign.
  ASSERT_EQ(a.size(), uploads.size() + 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[1][6], "磁盘空间不足");
  EXPECT_EQ(a[0][3], "春节推广");
  EXPECT_EQ(a.back()[6], "p\x01tail");
  // The exports agree too, but for the arrival times.
  for (const char* format : {"csv", "jsonl"}) {
    std::string fromSqlite, fromPostgres, err;
    ASSERT_EQ(evtest::RunEventLog({"export", "--db", dir / "events.db", "--format", format}, &fromSqlite, &err), 0);
    ASSERT_EQ(evtest::RunEventLog({"export", "--db", pg, "--format", format}, &fromPostgres, &err), 0) << err;
    // The arrival times are the one field that differs: drop them from the JSON lines.
    const auto withoutReceived = [](std::string text) {
      const std::string key = "\"received\":\"";
      // The search resumes at p, where the text that followed the erased span now starts.
      for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p)) {
        // Erases key.size() + 21 bytes starting at the key, so every arrival time must be exactly
        // 19 bytes long for the remaining text to line up.
        text.erase(p, key.size() + 19 + 2);  // the value, its closing quote and the comma
      }
      return text;
    };
    if (std::string(format) == "jsonl") {
      EXPECT_EQ(withoutReceived(fromSqlite), withoutReceived(fromPostgres));
    }
    // CSV is compared by size only, which holds when the arrival times on both sides have the same
    // length.
    EXPECT_EQ(fromSqlite.size(), fromPostgres.size()) << format;
  }
}

TEST(EventCluster, TwoInstancesBehindNginxStoreEveryEventExactlyOnce) {
  ASSERT_TRUE(g_cluster);
  // The process id in the marker keeps this run's rows apart from those of earlier runs in the
  // shared qmevents database.
  const std::string marker = "once-" + std::to_string(::getpid());
  // 16 threads times 150 uploads gives 2,400 events, all sent through nginx.
  constexpr int kClients = 16, kEach = 150;
  std::atomic<int> acknowledged{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i) {
        const std::string body =
            evtest::UploadBody({"LE_GamePatchDown", marker + "-" + std::to_string(c) + "-" + std::to_string(i)});
        if (evtest::HttpPostUpload(g_cluster->nginxPort, body).body == "0") ++acknowledged;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(acknowledged.load(), kClients * kEach);
  auto store = Open(g_cluster->url());
  long long rows = 0, distinct = 0;
  std::string error;
  // COUNT(*) and COUNT(DISTINCT parameter) both equal to 2,400 means no event was stored twice and
  // none was lost.
  ASSERT_TRUE(store->Query(
      "SELECT COUNT(*), COUNT(DISTINCT parameter) FROM events WHERE parameter LIKE ?", {marker + "-%"},
      [&](const EventStore::Row& row) {
        rows = std::stoll(row[0]);
        distinct = std::stoll(row[1]);
        return true;
      },
      &error))
      << error;
  EXPECT_EQ(rows, kClients * kEach);
  EXPECT_EQ(distinct, kClients * kEach);
  // nginx spread them: each instance stored some.
  for (const char* log : {"/instance1.log", "/instance2.log"}) {
    std::ifstream in(g_cluster->dir + log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each instance's log must mention at least one of this run's parameters, which shows that
    // nginx sent uploads to both instances.
    EXPECT_NE(text.find(marker + "-"), std::string::npos) << log;
  }
}

TEST(EventCluster, NumbersOfTheDashboardEqualSqlCountsOnPostgres) {
  ASSERT_TRUE(g_cluster);
  qmtest::ScratchDir dir;
  evtest::ExpectDashboardMatchesSql(FreshDatabase("qm_dashboard"), dir.path());
}

// Last: it leaves the cluster with one instance.
TEST(EventCluster, ASigkilledInstanceUnderLoadLosesNoAcknowledgedEvent) {
  ASSERT_TRUE(g_cluster);
  const std::string marker = "kill-" + std::to_string(::getpid());
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<int> sent{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  // Clients go through nginx with the launcher's retries, so an upload that failed on the killed
  // instance can still be acknowledged by the other one.
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        const std::string parameter = marker + "-" + std::to_string(c) + "-" + std::to_string(i);
        if (evtest::UploadLikeTheLauncher(g_cluster->nginxPort, evtest::UploadBody({"LE_GamePatchDown", parameter}))) {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.insert(parameter);
        }
        // sent counts attempts, whether acknowledged or not; the main thread uses it to time the
        // kill.
        ++sent;
      }
    });
  }
  while (sent < 1000) std::this_thread::yield();
  // The cluster script writes the first instance's pid to instance1.pid in the cluster folder.
  std::ifstream pidFile(g_cluster->dir + "/instance1.pid");
  int pid = 0;
  pidFile >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // The load goes on through the other instance.
  const int atKill = sent;
  while (sent < atKill + 1000) std::this_thread::yield();
  // Stopping only after 1,000 more attempts since the kill means a good share of the acknowledged
  // uploads came after it.
  stop = true;
  for (std::thread& t : clients) t.join();

  auto store = Open(g_cluster->url());
  std::set<std::string> stored;
  std::string error;
  ASSERT_TRUE(store->Query(
      "SELECT parameter FROM events WHERE parameter LIKE ?", {marker + "-%"},
      [&stored](const EventStore::Row& row) {
        stored.insert(row[0]);
        return true;
      },
      &error))
      << error;
  size_t missing = 0;
  for (const std::string& p : acknowledged) missing += stored.count(p) ? 0 : 1;
  // About 2,000 attempts were made, so requiring 1,900 acknowledged uploads allows roughly 100
  // failures around the kill. Every acknowledged upload must then be stored.
  EXPECT_GE(acknowledged.size(), 1900u);
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged";
}

}  // namespace
