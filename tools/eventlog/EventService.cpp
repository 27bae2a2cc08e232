#include "tools/eventlog/EventService.h"

#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <thread>

namespace {

const char kUploadPath[] = "/qm-bi-log-service/UploadHttpServlet";

}  // namespace

bool ServeEvents(const std::string& host, int port, EventStore* store, std::string* error) {
  // The signals are taken by a thread of ours, which stops the server cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  server.Post(kUploadPath, [store](const httplib::Request& request, httplib::Response& response) {
    UploadedEvent event;
    std::string reason;
    if (!ParseEventUpload(request.body, &event, &reason) || !store->Add(event, &reason)) {
      std::fprintf(stderr, "qmeventlog: refused an upload from %s: %s\n", request.remote_addr.c_str(), reason.c_str());
      response.status = 400;
      response.set_content("1", "text/plain");
      return;
    }
    std::printf("qmeventlog: %s %s\n", event.name.c_str(), event.parameter.c_str());
    std::fflush(stdout);
    response.set_content("0", "text/plain");
  });

  if (!server.bind_to_port(host, port)) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  std::printf("qmeventlog: listening on http://%s:%d%s\n", host.c_str(), port, kUploadPath);
  std::fflush(stdout);
  server.listen_after_bind();
  // A stop that did not come from a signal leaves the waiting thread behind; end it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return true;
}
