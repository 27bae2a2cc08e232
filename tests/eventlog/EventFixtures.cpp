/*
 * Helpers shared by the event log tests: they build upload bodies with the client's own record
 * builder, generate a fixed data set, run qmeventlog as a child process and talk to it over HTTP
 * on loopback. UploadBody feeds an EventSpec through BuildEventRecord and EventUploadBody, and
 * Parsed reuses it, so stored events match uploaded ones byte for byte. ServiceProcess owns one
 * child pid from Serve until Kill or its destruction. RunEventLog runs a single command to
 * completion and captures its output through files.
 */
#include "EventFixtures.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/telemetry/EventRecord.h"
#include "common/telemetry/EventUpload.h"
#include "platform/codepage.h"
#include "support/ScratchDir.h"

namespace evtest {

namespace {

const char kUploadPath[] = "/qm-bi-log-service/UploadHttpServlet";

platform::LocalTime TimeOf(const std::string& text) {
  platform::LocalTime t{};
  // Fields that the text lacks stay zero from the value-initialisation, e.g. "2026-03-02" alone
  // gives midnight.
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second);
  return t;
}

std::string ReadAll(const std::string& path) {
  // A missing file reads as empty, as when the child has not yet created its log.
  return qmtest::Exists(path) ? qmtest::ReadFile(path) : "";
}

}  // namespace

std::string UploadBody(const EventSpec& spec) {
  EventContext context;
  // Each provider captures spec by value, so it stays usable for as long as the context holds it.
  context.localTime = [spec] { return TimeOf(spec.time); };
  // The device id joins a fixed prefix and a fixed hex string to spec.device with \x02 bytes, so
  // distinct device names give distinct ids.
  context.deviceId = [spec] {
    return platform::Utf8ToUtf16(
        "UNITYPC\x02"
        "0123456789abcdef0123456789abcdef01234567\x02" +
        spec.device);
  };
  context.attribution = [spec] {
    // An empty campaign gives an empty attribution rather than a "gclid" entry with no name.
    return spec.campaign.empty() ? std::u16string() : platform::Utf8ToUtf16("gclid\x02" + spec.campaign);
  };
  const std::u16string record =
      BuildEventRecord(platform::Utf8ToUtf16(spec.name), platform::Utf8ToUtf16(spec.parameter), context);
  return EventUploadBody(u"adevent", record);
}

UploadedEvent Parsed(const EventSpec& spec) {
  UploadedEvent event;
  std::string error;
  // On a parse failure the error is kept in the event's name, so the event is still stored and
  // shows up rather than being dropped.
  if (!ParseEventUpload(UploadBody(spec), &event, &error)) event.name = "unparsable: " + error;
  return event;
}

std::vector<EventSpec> GeneratedDataSet() {
  const std::vector<std::string> campaigns = {"", "spring", "春节推广", "video-ads"};
  const std::vector<std::string> reasons = {"down Verion", "patch file", "磁盘空间不足", "check gameinfo"};
  std::vector<EventSpec> events;
  // A fixed pseudo-random sequence: the same data set on every run.
  uint32_t x = 12345;
  // xorshift32 from a fixed seed. It returns a value from 0 to below - 1.
  auto next = [&x](uint32_t below) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x % below;
  };
  // Builds 400 devices, each with one campaign and a day from March 1 to 7. Every device starts
  // the installer and then drops out at later steps with fixed odds, so each funnel step has fewer
  // devices than the one before.
  for (int device = 0; device < 400; ++device) {
    EventSpec base;
    base.device = "device-" + std::to_string(device);
    base.campaign = campaigns[next(static_cast<uint32_t>(campaigns.size()))];
    const int day = 1 + static_cast<int>(next(7));
    char date[16];
    std::snprintf(date, sizeof date, "2026-03-%02d", day);
    int minute = 0;
    auto add = [&](const std::string& name, const std::string& parameter) {
      EventSpec e = base;
      e.name = name;
      e.parameter = parameter;
      char time[32];
      // Late devices cross midnight into the next day.
      const int hour = device % 10 == 9 ? 23 : 12;
      // Events of one device are 7 minutes apart from 12:00, or from 23:00 for device numbers
      // ending in 9, with device mod 60 as the seconds. Device 3's third event is at 12:14:03. The
      // hour is capped at 23.
      const int total = minute++ * 7;
      std::snprintf(time, sizeof time, "%s %02d:%02d:%02d", date, hour + total / 60 > 23 ? 23 : hour + total / 60,
                    total % 60, device % 60);
      e.time = time;
      events.push_back(e);
    };
    add("QM_DOWNLOAD_INSTALL_START", "");
    // About one device in ten fails the installer and stops there.
    if (next(10) < 1) {
      add("QM_DOWNLOAD_INSTALL_FAIL", next(2) ? "write file" : "create dir");
      continue;
    }
    add("QM_DOWNLOAD_INSTALL_SUCCESS", "");
    if (next(10) < 1) continue;
    add("LE_LauncherStart", "");
    add("LE_UpdateSelfStart", "");
    add("LE_UpdateSelfVersion", next(3) ? "1.0.8" : "1.0.7");
    // About two devices in ten fail the CP install. Half of those stop, and the rest install
    // through RP.
    if (next(10) < 2) {
      add("LE_InstallByCPFail", reasons[next(static_cast<uint32_t>(reasons.size()))]);
      if (next(2)) continue;
      add("LE_RPInstallVersion", "2.3.0");
      add("LE_RPInstallSuccess", "");
    } else {
      add("LE_InstallSuccess", "");
    }
    add("LE_GamePatchVersion", next(4) ? "2.3.1" : "2.3.0");
    if (next(10) < 1) add("LE_GamePatchFail", reasons[next(static_cast<uint32_t>(reasons.size()))]);
    if (next(10) < 1) {
      add("LE_GameStartError", "2");
      continue;
    }
    add("LE_GameStartSuccess", "");
    // Some players start the game again on a later run: more events, the same device.
    if (next(3) == 0) add("LE_GameStartSuccess", "");
  }
  return events;
}

int FreePort() {
  // Binding port 0 on loopback lets the kernel choose a free port, which getsockname reads back.
  // The socket is closed before returning, and -1 means bind or getsockname failed.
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

HttpAnswer HttpGet(int port, const std::string& target,
                   const std::vector<std::pair<std::string, std::string>>& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  httplib::Headers h;
  for (const auto& header : headers) h.emplace(header.first, header.second);
  auto result = client.Get(target.c_str(), h);
  // A request that got no response returns a default-constructed answer.
  if (!result) return {};
  return {result->status, result->body};
}

HttpAnswer HttpPostUpload(int port, const std::string& body) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  auto result = client.Post(kUploadPath, body, "application/x-www-form-urlencoded");
  if (!result) return {};
  return {result->status, result->body};
}

bool UploadLikeTheLauncher(int port, const std::string& body) {
  // Makes up to five attempts. An answer counts when its status is nonzero and its body contains a
  // '0'.
  for (int attempt = 0; attempt < 5; ++attempt) {
    HttpAnswer answer = HttpPostUpload(port, body);
    if (answer.status != 0 && answer.body.find('0') != std::string::npos) return true;
  }
  return false;
}

ServiceProcess::~ServiceProcess() {
  // A service still running when the object goes away gets SIGTERM and is waited for.
  if (m_pid > 0) Kill(SIGTERM);
}

bool ServiceProcess::Serve(const std::string& db, int port, const std::vector<std::string>& extra,
                           const std::string& logPath) {
  m_logPath = logPath;
  std::vector<std::string> arguments = {
      qmtest::BinDir() + "/qmeventlog", "serve", "--db", db, "--port", std::to_string(port)};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  m_pid = fork();
  if (m_pid == 0) {
    // In the child, stdout and stderr go to the log. If execv fails, the child exits with 127.
    const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Up to a minute for the listening line (a cold PostgreSQL connection on a busy machine).
  for (int i = 0; i < 6000; ++i) {
    // 6,000 polls 10 ms apart make the minute. If the child exits first, it is reaped and Serve
    // returns false. On a timeout, m_pid stays set, so the destructor still stops the child.
    if (ReadAll(logPath).find("listening on") != std::string::npos) return true;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void ServiceProcess::Kill(int signal) {
  if (m_pid <= 0) return;
  ::kill(m_pid, signal);
  int status = 0;
  // Waiting reaps the child and ensures it has ended before the caller goes on. Setting m_pid to
  // -1 makes later calls and the destructor do nothing.
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

int RunEventLog(const std::vector<std::string>& arguments, std::string* out, std::string* err) {
  qmtest::ScratchDir dir;
  const std::string outPath = dir / "out", errPath = dir / "err";
  std::vector<std::string> all = {qmtest::BinDir() + "/qmeventlog"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const pid_t pid = fork();
  if (pid == 0) {
    // Each stream goes to its own file in a scratch folder, which is read back after the child has
    // exited.
    dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *out = ReadAll(outPath);
  *err = ReadAll(errPath);
  // A child killed by a signal yields 128 plus the signal number, as a shell reports it; SIGKILL
  // gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::vector<std::string>> StoredFields(EventStore* store) {
  std::vector<std::vector<std::string>> rows;
  std::string error;
  // The columns come in this fixed order so tests can index them: 3 is the campaign and 6 the
  // parameter. ORDER BY id gives the rows in insertion order.
  store->Query(
      "SELECT time, device, attribution, campaign, bi_id, name, parameter, appkey, type, record FROM events ORDER BY "
      "id",
      {},
      [&rows](const EventStore::Row& row) {
        rows.push_back(row);
        return true;
      },
      &error);
  return rows;
}

}  // namespace evtest
