// Loads the event log service the way the launchers do: many concurrent clients, each reporting
// events with the launcher's own upload code (UploadEvent, up to five immediate attempts), against
//   sqlite   one qmeventlog on an SQLite file,
//   cluster  two qmeventlog instances on one PostgreSQL behind nginx (scripts/eventlog-cluster.sh),
//   nginx    nginx answering "0" to the same POST without storing anything: the HTTP ceiling,
//   cluster, SIGKILL  the cluster again, one instance killed halfway through.
// For each it prints events per second, p50/p99 latency of a report, and the events stored
// against those acknowledged, then "bench NAME: ours S s, nginx S s, ratio R" lines.
//
// Usage: bench_eventlog [events per run, default 20000] [clients, default 64]
// Its files live in a folder below /tmp, removed at the end (kept with QM_BENCH_KEEP=1).
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/telemetry/EventContext.h"
#include "common/telemetry/EventRecord.h"
#include "common/telemetry/EventUpload.h"
#include "download/curl_global/CurlGlobal.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "tools/eventlog/OpenEventStore.h"

namespace {

std::FILE* g_out = stdout;  // the table; the upload code's own console lines go elsewhere

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& logPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

bool WaitForLine(const std::string& path, const std::string& line) {
  for (int i = 0; i < 3000; ++i) {
    if (ReadText(path).find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct Result {
  std::string name;
  long long sent = 0, acknowledged = 0, stored = -1, missing = -1, duplicates = -1;
  double seconds = 0, p50 = 0, p99 = 0;
};

// Reports `events` events from `clients` threads to the service at port; `midway` runs once,
// when half of them were reported.
Result Load(const std::string& name, int port, int events, int clients, const std::string& tag,
            const std::function<void()>& midway, std::set<std::string>* acknowledged) {
  EventContext context = EventContext::Default();
  context.serviceBase = "http://127.0.0.1:" + std::to_string(port);
  context.deviceId = [] {
    return std::u16string(
        u"UNITYPC\x02"
        u"bench\x02"
        u"0000");
  };
  context.attribution = [] {
    return std::u16string(
        u"gclid\x02"
        u"bench");
  };
  SetEventContext(context);

  std::atomic<int> next{0};
  std::atomic<bool> midwayDone{false};
  std::mutex mutex;
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(events));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      for (int i = next++; i < events; i = next++) {
        if (i == events / 2 && midway && !midwayDone.exchange(true)) midway();
        const std::string parameter = tag + "-" + std::to_string(i);
        const auto began = std::chrono::steady_clock::now();
        // As ReportEvent does: the record once, then up to five immediate attempts.
        const std::u16string record = BuildEventRecord(u"LE_GamePatchDown", platform::Utf8ToUtf16(parameter));
        bool accepted = false;
        for (int attempt = 0; attempt < 5 && !accepted; ++attempt) accepted = UploadEvent(u"adevent", record);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::lock_guard<std::mutex> lock(mutex);
        latencies.push_back(took);
        if (accepted) acknowledged->insert(parameter);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  Result r;
  r.name = name;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.sent = events;
  r.acknowledged = static_cast<long long>(acknowledged->size());
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    r.p50 = latencies[latencies.size() / 2];
    r.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
  return r;
}

// Stored events of this run: how many, how many acknowledged ones are missing, how many twice.
void CountStored(const std::string& db, const std::string& tag, const std::set<std::string>& acknowledged, Result* r) {
  std::string error;
  std::unique_ptr<EventStore> store = OpenEventStore(db, true, &error);
  if (!store) {
    std::fprintf(stderr, "bench_eventlog: %s\n", error.c_str());
    return;
  }
  std::multiset<std::string> stored;
  store->Query(
      "SELECT parameter FROM events WHERE parameter LIKE ?", {tag + "-%"},
      [&stored](const EventStore::Row& row) {
        stored.insert(row[0]);
        return true;
      },
      &error);
  r->stored = static_cast<long long>(stored.size());
  r->missing = 0;
  for (const std::string& p : acknowledged) r->missing += stored.count(p) ? 0 : 1;
  r->duplicates = 0;
  for (auto it = stored.begin(); it != stored.end(); it = stored.upper_bound(*it)) {
    r->duplicates += static_cast<long long>(stored.count(*it)) - 1;
  }
}

std::string ClusterEnvironment(const std::string& dir, const int ports[4]) {
  return "QM_CLUSTER_DIR=" + dir + " QM_CLUSTER_PORT=" + std::to_string(ports[0]) +
         " QM_CLUSTER_PG_PORT=" + std::to_string(ports[1]) + " QM_CLUSTER_INSTANCE_PORTS='" + std::to_string(ports[2]) +
         " " + std::to_string(ports[3]) + "' QM_CLUSTER_BIN=" QM_BENCH_BIN_DIR " ";
}

}  // namespace

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
  const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 64;
  signal(SIGPIPE, SIG_IGN);

  char pattern[] = "/tmp/qm-bench-eventlog-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string work = pattern;
  chmod(work.c_str(), 0755);  // PostgreSQL's own user reaches its folder below
  // The upload code writes a run-log line per attempt, to Launch.log here and to the console.
  if (chdir(work.c_str()) != 0) return 1;
  g_out = fdopen(dup(1), "w");
  const int devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, 1);
  CurlGlobalReference curl;

  std::vector<Result> results;
  const std::string bin = QM_BENCH_BIN_DIR;
  const std::string source = QM_BENCH_SOURCE_DIR;
  int runs = 0;
  auto tag = [&runs] { return "bench" + std::to_string(getpid()) + "r" + std::to_string(++runs); };

  // The ceiling: nginx with the configuration of the cluster's nginx, answering "0" itself.
  {
    const int port = FreePort();
    const std::string dir = work + "/ceiling";
    Run("mkdir -p " + dir + "/nginx-temp && sed -e 's|@DIR@|" + dir + "|g' -e 's|@PORT@|" + std::to_string(port) +
        "|g' -e \"s|@USER@|$(id -un)|g\" -e \"s|@GROUP@|$(id -gn)|g\" " + source +
        "/scripts/eventlog/nginx-ceiling.conf.in > " + dir + "/nginx.conf");
    if (!Run("nginx -p " + dir + " -e " + dir + "/nginx-error.log -c " + dir + "/nginx.conf")) {
      std::fprintf(stderr, "bench_eventlog: nginx did not start (see %s/nginx-error.log)\n", dir.c_str());
      return 1;
    }
    std::set<std::string> acknowledged;
    results.push_back(Load("nginx (no store)", port, events, clients, tag(), nullptr, &acknowledged));
    Run("kill $(cat " + dir + "/nginx.pid)");
  }

  // One service on SQLite.
  {
    const int port = FreePort();
    const std::string db = work + "/events.db";
    const pid_t pid =
        Spawn({bin + "/qmeventlog", "serve", "--db", db, "--port", std::to_string(port)}, work + "/sqlite.log");
    if (!WaitForLine(work + "/sqlite.log", "listening on")) {
      std::fprintf(stderr, "bench_eventlog: qmeventlog did not start (see %s/sqlite.log)\n", work.c_str());
      return 1;
    }
    std::set<std::string> acknowledged;
    const std::string run = tag();
    results.push_back(Load("sqlite", port, events, clients, run, nullptr, &acknowledged));
    CountStored(db, run, acknowledged, &results.back());
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }

  // The cluster, whole and with one instance killed halfway.
  {
    int ports[4];
    for (int& p : ports) p = FreePort();
    const std::string dir = work + "/cluster";
    const std::string environment = ClusterEnvironment(dir, ports);
    if (!Run(environment + "bash " + source + "/scripts/eventlog-cluster.sh start > " + work + "/cluster.log 2>&1")) {
      std::fprintf(stderr, "bench_eventlog: the cluster did not start (see %s/cluster.log)\n", work.c_str());
      return 1;
    }
    const std::string db = "postgresql://qm@127.0.0.1:" + std::to_string(ports[1]) + "/qmevents";
    std::set<std::string> acknowledged;
    std::string run = tag();
    results.push_back(Load("cluster (2 + PostgreSQL)", ports[0], events, clients, run, nullptr, &acknowledged));
    CountStored(db, run, acknowledged, &results.back());

    acknowledged.clear();
    run = tag();
    const std::string pidFile = dir + "/instance1.pid";
    results.push_back(Load(
        "cluster, SIGKILL of one", ports[0], events, clients, run,
        [&pidFile] { kill(std::atoi(ReadText(pidFile).c_str()), SIGKILL); }, &acknowledged));
    CountStored(db, run, acknowledged, &results.back());
    Run(environment + "bash " + source + "/scripts/eventlog-cluster.sh stop >> " + work + "/cluster.log 2>&1");
  }

  std::fprintf(g_out, "\nbench_eventlog: %d events per run from %d clients (the launcher's UploadEvent, 5 attempts)\n",
               events, clients);
  std::fprintf(g_out, "%-26s %10s %9s %9s %8s %8s %8s %8s\n", "target", "events/s", "p50 ms", "p99 ms", "acked",
               "stored", "missing", "twice");
  for (const Result& r : results) {
    auto n = [](long long v) { return v < 0 ? std::string("-") : std::to_string(v); };
    std::fprintf(g_out, "%-26s %10.0f %9.2f %9.2f %8lld %8s %8s %8s\n", r.name.c_str(),
                 static_cast<double>(r.sent) / r.seconds, r.p50 * 1000, r.p99 * 1000, r.acknowledged,
                 n(r.stored).c_str(), n(r.missing).c_str(), n(r.duplicates).c_str());
  }
  const Result& ceiling = results[0];
  std::fprintf(g_out, "\n");
  for (size_t i = 1; i < results.size(); ++i) {
    const char* names[] = {"", "eventlog_sqlite", "eventlog_cluster", "eventlog_cluster_sigkill"};
    std::fprintf(g_out, "bench %s: ours %.2f s, nginx %.2f s, ratio %.2f\n", names[i], results[i].seconds,
                 ceiling.seconds, results[i].seconds / ceiling.seconds);
  }
  std::fflush(g_out);
  if (!std::getenv("QM_BENCH_KEEP")) Run("rm -rf " + work);
  bool lost = false;
  for (const Result& r : results) lost = lost || r.missing > 0;
  return lost ? 1 : 0;
}
