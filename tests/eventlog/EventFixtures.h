// What the event log tests share: upload bodies exactly as the programs build them, a generated
// data set with known shape, the real qmeventlog as a child process, and a small HTTP client.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/eventlog/EventStore.h"

namespace evtest {

struct EventSpec {
  EventSpec() = default;
  EventSpec(std::string eventName, std::string eventParameter)
      : name(std::move(eventName)), parameter(std::move(eventParameter)) {}
  std::string name, parameter;
  std::string time = "2026-12-12 10:00:00";
  std::string device = "dev";  // the GUID part of the device identifier
  std::string campaign;        // "" for none (attribution "pc")
};

// The upload body the launcher sends for the event (its own record and body code).
std::string UploadBody(const EventSpec& spec);
// The body parsed, as the service stores it.
UploadedEvent Parsed(const EventSpec& spec);

// A data set over a week of March 2026: devices in three campaigns (one Chinese) and none, each
// going some way down the install funnel, with failures and versions reported on the way.
std::vector<EventSpec> GeneratedDataSet();

// A free TCP port on 127.0.0.1.
int FreePort();

struct HttpAnswer {
  int status = 0;  // 0: no connection
  std::string body;
};
HttpAnswer HttpGet(int port, const std::string& target,
                   const std::vector<std::pair<std::string, std::string>>& headers = {});
HttpAnswer HttpPostUpload(int port, const std::string& body);
// Posts as the launcher does: up to five attempts, accepted when the answer holds a "0".
bool UploadLikeTheLauncher(int port, const std::string& body);

// The built qmeventlog, started with arguments; output goes to a log file.
class ServiceProcess {
 public:
  ServiceProcess() = default;
  ~ServiceProcess();  // SIGTERM and wait, when still running
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Starts `qmeventlog serve --db DB --port PORT` plus extra arguments and waits until it
  // listens (or has ended); false when it did not come up.
  bool Serve(const std::string& db, int port, const std::vector<std::string>& extra, const std::string& logPath);
  void Kill(int signal);  // and wait for it
  const std::string& log() const { return m_logPath; }

 private:
  pid_t m_pid = -1;
  std::string m_logPath;
};

// Runs the built qmeventlog to its end; the exit status, with standard output and error.
int RunEventLog(const std::vector<std::string>& arguments, std::string* out, std::string* err);

// Every stored event's fields but its number and arrival time, in arrival order.
std::vector<std::vector<std::string>> StoredFields(EventStore* store);

}  // namespace evtest
