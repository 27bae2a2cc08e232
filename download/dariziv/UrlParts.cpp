/*
 * ParseUrl passes the URL to libcurl's URL parser, which accepts unknown schemes and
 * percent-encodes. It then reads the scheme, host and path, which are required, and the port and
 * query, which are optional. After that it applies defaults and length limits before it fills
 * UrlParts.
 */
#include "download/dariziv/UrlParts.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace DARIZIV {

namespace {

constexpr size_t kMaxHost = 260;
constexpr size_t kMaxPath = 2084;

// Case-insensitive 1-based position in the table: "HTTPS" gives 4, any other scheme gives -1.
int SchemeNumber(const char* scheme) {
  static const char* const kSchemes[] = {"ftp", "gopher", "http", "https", "file", "news", "mailto"};
  for (int i = 0; i < 7; ++i) {
    if (strcasecmp(scheme, kSchemes[i]) == 0) return i + 1;
  }
  return -1;
}

// One part of the URL as a string; false when it is missing.
bool Part(CURLU* url, CURLUPart part, unsigned flags, std::string* text) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return false;
  *text = value;
  curl_free(value);
  return true;
}

}  // namespace

bool ParseUrl(const std::string& url, UrlParts* parts) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return false;
  bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) == CURLUE_OK;
  std::string scheme, host, port, path, query;
  ok = ok && Part(handle, CURLUPART_SCHEME, 0, &scheme) && Part(handle, CURLUPART_HOST, 0, &host) &&
       Part(handle, CURLUPART_PATH, 0, &path);
  // CURLU_DEFAULT_PORT supplies the scheme's port when none is named: 443 for https.
  bool hasPort = ok && Part(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT, &port);
  bool hasQuery = ok && Part(handle, CURLUPART_QUERY, 0, &query);
  curl_url_cleanup(handle);
  if (!ok) return false;

  // An IPv6 literal loses its brackets: "[::1]" becomes "::1".
  if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (path.empty()) path = "/";
  if (hasQuery) path += "?" + query;
  // The query is appended before the check, so it counts toward the path limit.
  if (host.empty() || host.size() >= kMaxHost || path.size() >= kMaxPath) return false;
  long number = hasPort ? std::strtol(port.c_str(), nullptr, 10) : 80;
  if (number <= 0 || number > 65535) return false;

  parts->scheme = SchemeNumber(scheme.c_str());
  parts->host = host;
  parts->port = static_cast<uint16_t>(number);
  parts->path = path;
  return true;
}

}  // namespace DARIZIV
