// Splitting a download URL the way the segmented downloader needs it: canonicalised (unsafe
// characters percent-encoded, "." and ".." segments resolved), then scheme number, host, port
// and the path with its query.
#pragma once

#include <cstdint>
#include <string>

namespace DARIZIV {

// Scheme numbers: 1 ftp, 2 gopher, 3 http, 4 https, 5 file, 6 news, 7 mailto; -1 any other.
constexpr int kSchemeHttp = 3;

struct UrlParts {
  int scheme = -1;
  std::string host;    // fewer than 260 characters
  uint16_t port = 80;  // the scheme's port when the URL names none
  std::string path;    // path and query, fewer than 2084 characters; "/" at least
};

// False when the URL cannot be parsed or a part is too long.
bool ParseUrl(const std::string& url, UrlParts* parts);

}  // namespace DARIZIV
