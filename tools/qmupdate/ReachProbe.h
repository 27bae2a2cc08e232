// Why a server could not be reached: the run log records only that a transfer failed without an
// HTTP status, so the console asks once more, with a single plain request, and names the reason.
#pragma once

#include <string>

namespace qmupdate {

struct UrlParts {
  std::string host;
  int port = 80;
  std::string path;  // with the query
};
// False for anything but an http:// URL with a host.
bool SplitHttpUrl(const std::string& url, UrlParts* parts);

// "connection refused", "timed out", "name not found", "HTTP 404", ...; empty when the server
// answered 200 this time.
std::string ProbeUrl(const std::string& url);

}  // namespace qmupdate
