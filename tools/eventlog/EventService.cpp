#include "tools/eventlog/EventService.h"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <thread>

#include "tools/eventlog/DashboardPage.h"
#include "tools/eventlog/EventSummary.h"
#include "tools/eventlog/GroupCommit.h"
#include "tools/eventlog/SummaryJson.h"

namespace {

const char kUploadPath[] = "/qm-bi-log-service/UploadHttpServlet";
// Enough handlers for the uploads that wait for one commit together to fill a batch.
constexpr size_t kHandlerThreads = 256;

bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

bool SameToken(const std::string& given, const std::string& expected) {
  // Every byte is compared, so the time taken does not tell how much of a guess was right.
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i % (expected.empty() ? 1 : expected.size())]);
  }
  return difference == 0 && !expected.empty();
}

bool MayLook(const httplib::Request& request, const std::string& token) {
  if (!token.empty()) {
    const std::string authorization = request.get_header_value("Authorization");
    if (authorization.rfind("Bearer ", 0) == 0 && SameToken(authorization.substr(7), token)) return true;
    return request.has_param("token") && SameToken(request.get_param_value("token"), token);
  }
  // A proxy on this machine makes every request look local; what it relays came from elsewhere.
  return IsLoopback(request.remote_addr) && !request.has_header("X-Forwarded-For") &&
         !request.has_header("X-Real-IP") && !request.has_header("Forwarded");
}

// The filter of a request; false (with the reason) for a date that is not YYYY-MM-DD.
bool ReadFilter(const httplib::Request& request, SummaryFilter* filter, std::string* error) {
  filter->from = request.get_param_value("from");
  filter->to = request.get_param_value("to");
  for (const std::string* date : {&filter->from, &filter->to}) {
    if (!date->empty() && !IsDate(*date)) {
      *error = "from and to are dates YYYY-MM-DD, not \"" + *date + "\"\n";
      return false;
    }
  }
  // "campaign" absent or "*": every campaign; present and empty: the events without one.
  if (request.has_param("campaign") && request.get_param_value("campaign") != "*") {
    filter->byCampaign = true;
    filter->campaign = request.get_param_value("campaign");
  }
  return true;
}

// Only SO_REUSEADDR, which lets a restarted service bind while old connections linger; the
// library's default also sets SO_REUSEPORT, with which a second instance would share the port
// silently and split the events between two stores.
void ExclusiveSocketOptions(int socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

bool ServeEvents(const ServiceOptions& options, EventStore* store, std::string* error) {
  // The signals are taken by a thread of ours, which stops the server cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  GroupCommit commits(store);
  httplib::Server server;
  int listening = -1;
  server.set_socket_options([&listening](int socket) {
    ExclusiveSocketOptions(socket);
    listening = socket;
  });
  // Answers go out at once, not after the client's delayed acknowledgement of the headers.
  server.set_tcp_nodelay(true);
  server.new_task_queue = [] { return new httplib::ThreadPool(kHandlerThreads); };

  server.Post(kUploadPath, [&commits, &options](const httplib::Request& request, httplib::Response& response) {
    UploadedEvent event;
    std::string reason;
    if (!ParseEventUpload(request.body, &event, &reason)) {
      std::fprintf(stderr, "qmeventlog: refused an upload from %s: %s\n", request.remote_addr.c_str(), reason.c_str());
      response.status = 400;
      response.set_content("1", "text/plain");
      return;
    }
    if (!commits.Add(event, &reason)) {
      // The launcher tries again on anything without a "0".
      std::fprintf(stderr, "qmeventlog: could not store an event (%s): %s\n", event.name.c_str(), reason.c_str());
      response.status = 503;
      response.set_content("1", "text/plain");
      return;
    }
    if (options.verbose) std::printf("qmeventlog: %s %s\n", event.name.c_str(), event.parameter.c_str());
    response.set_content("0", "text/plain");
  });

  const auto summarize = [store, &options](const httplib::Request& request, httplib::Response& response, bool page) {
    if (!MayLook(request, options.dashboardToken)) {
      response.status = 403;
      response.set_content(options.dashboardToken.empty()
                               ? "the dashboard answers on this machine only; start the service with "
                                 "--dashboard-token to open it to others\n"
                               : "a valid token is needed (Authorization: Bearer TOKEN, or ?token=TOKEN)\n",
                           "text/plain; charset=utf-8");
      return;
    }
    SummaryFilter filter;
    EventSummary summary;
    std::string reason;
    if (!ReadFilter(request, &filter, &reason)) {
      response.status = 400;
      response.set_content(reason, "text/plain; charset=utf-8");
      return;
    }
    if (!Summarize(store, filter, &summary, &reason)) {
      std::fprintf(stderr, "qmeventlog: cannot count the events: %s\n", reason.c_str());
      response.status = 503;
      response.set_content("cannot count the events: " + reason + "\n", "text/plain; charset=utf-8");
      return;
    }
    response.set_header("Cache-Control", "no-store");
    if (!page) {
      response.set_content(SummaryJson(filter, summary), "application/json");
      return;
    }
    // The page loads nothing from anywhere; the browser is told so too.
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    response.set_content(DashboardPage(filter, summary, store->Describe(), options.dashboardToken),
                         "text/html; charset=utf-8");
  };
  server.Get("/dashboard", [&summarize](const httplib::Request& q, httplib::Response& r) { summarize(q, r, true); });
  server.Get("/api/summary", [&summarize](const httplib::Request& q, httplib::Response& r) { summarize(q, r, false); });

  if (!server.bind_to_port(options.host, options.port)) {
    *error = "cannot listen on " + options.host + ":" + std::to_string(options.port) +
             " (is another service there already?)";
    return false;
  }
  // The library listens with a queue of 5 connections: a burst of launchers would see refused or
  // retried connections (a second each). Listening again only makes the queue longer.
  if (listening >= 0) ::listen(listening, SOMAXCONN);
  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  std::printf("qmeventlog: storing in %s\n", store->Describe().c_str());
  std::printf("qmeventlog: listening on http://%s:%d%s\n", options.host.c_str(), options.port, kUploadPath);
  std::printf("qmeventlog: dashboard on http://%s:%d/dashboard%s\n", options.host.c_str(), options.port,
              options.dashboardToken.empty() ? " (this machine only)" : " (with the token)");
  std::fflush(stdout);
  server.listen_after_bind();
  // A stop that did not come from a signal leaves the waiting thread behind; end it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return true;
}
