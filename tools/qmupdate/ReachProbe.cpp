#include "tools/qmupdate/ReachProbe.h"

#include <cstdlib>

#include "platform/http_session.h"

namespace qmupdate {

bool SplitHttpUrl(const std::string& url, UrlParts* parts) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  const size_t hostStart = scheme.size();
  size_t pathStart = url.find('/', hostStart);
  if (pathStart == std::string::npos) pathStart = url.size();
  std::string hostPort = url.substr(hostStart, pathStart - hostStart);
  parts->path = pathStart < url.size() ? url.substr(pathStart) : "/";
  parts->port = 80;
  const size_t colon = hostPort.rfind(':');
  // A colon followed by ']' lies inside a bracketed IPv6 address such as "[::1]", so only a colon
  // after the closing bracket starts a port.
  if (colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
    // A port that is not a number reads as 0 and then fails the range check below.
    parts->port = std::atoi(hostPort.c_str() + colon + 1);
    hostPort.erase(colon);
  }
  parts->host = hostPort;
  return !parts->host.empty() && parts->port > 0 && parts->port < 65536;
}

std::string ProbeUrl(const std::string& url) {
  UrlParts parts;
  if (!SplitHttpUrl(url, &parts)) return "not an http:// address";
  std::unique_ptr<platform::InternetSession> session = platform::InternetSession::Open("qmupdate");
  if (!session) return "the HTTP library cannot start";
  std::unique_ptr<platform::InternetConnection> connection =
      session->Connect(parts.host, static_cast<uint16_t>(parts.port), platform::kInternetServiceHttp, 0);
  std::unique_ptr<platform::InternetRequest> request =
      connection ? connection->OpenRequest("GET", parts.path, {}, platform::kInternetFlagReload, 0) : nullptr;
  // A failed connection, request or send falls through to the library's last error. A failed
  // session has already returned above.
  if (request && request->Send()) {
    std::string status;
    request->QueryStatusCode(&status);
    return status == "200" ? std::string() : "HTTP " + status;
  }
  switch (platform::LastInternetError()) {
    case platform::kInternetErrorCannotConnect:
      return "connection refused";
    case platform::kInternetErrorTimeout:
      return "timed out";
    case platform::kInternetErrorNameNotResolved:
      return "name not found";
    case platform::kInternetErrorConnectionAborted:
      return "connection broken";
    default:
      return "no answer";
  }
}

}  // namespace qmupdate
