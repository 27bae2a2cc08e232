/*
 * Reads the run log line by line for facts the notifications lack. Observe records each failed
 * download with its URL, server base, status and reason in words. It also notes the installed
 * version and two warning lines, and reports the first move to a backup base after a failure on
 * the previous one. The getters copy the facts out under the same mutex, so lines from other
 * threads and the reads can interleave.
 */
#include "tools/qmupdate/RunLogFacts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tools/qmupdate/ReachProbe.h"

namespace qmupdate {
namespace {

// A start line carries the URL after " <-- ". A failure line also ends with " ResponseCode =N".
// Because the colon differs, a failure line never matches kStartPrefix.
const char kStartPrefix[] = "start file download: ";
const char kFailPrefix[] = "start file download fail: ";
const char kArrow[] = " <-- ";

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Only these codes get a name; any other status shows as the bare number.
std::string StatusName(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return std::string();
  }
}

// Matches a URL ending in "/version" or "/AutoPatch.ini"; a 404 on such a file points at the base
// given with --base.
bool IsVersionFile(const std::string& url) {
  for (const char* name : {"/version", "/AutoPatch.ini"}) {
    const std::string suffix = name;
    if (url.size() >= suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

std::string HostPortOf(const std::string& url) {
  UrlParts parts;
  if (!SplitHttpUrl(url, &parts)) return url;
  return parts.host + ":" + std::to_string(parts.port);
}

}  // namespace

std::string ReadableUrl(const std::string& url) {
  std::string decoded;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      decoded += static_cast<char>(std::strtol(url.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      decoded += url[i];
    }
  }
  return decoded.substr(0, decoded.find("?rand="));
}

std::string RunLogFacts::BaseOf(const std::string& url) {
  for (const char* area : {"/LauncherVersion/", "/GameVersion/", "/AutoPatch/", "/InstallVersion/"}) {
    size_t at = url.find(area);
    if (at != std::string::npos) return url.substr(0, at);
  }
  return url;
}

std::string RunLogFacts::DescribeFailure(const std::string& url, int status, const std::string& unreachableReason) {
  // Status 0 means the log shows no answer. An empty reason means the probe got 200 this time, so
  // the transfer itself broke. A reason starting with "HTTP " means the server does answer, with
  // that status.
  if (status == 0) {
    if (unreachableReason.empty()) return "the transfer from " + HostPortOf(url) + " broke off (" + url + ")";
    if (StartsWith(unreachableReason, "HTTP ")) return "the server answered " + unreachableReason + " for " + url;
    return "cannot reach " + HostPortOf(url) + " (" + unreachableReason + ")";
  }
  std::string name = StatusName(status);
  std::string text =
      "the server answered HTTP " + std::to_string(status) + (name.empty() ? "" : " " + name) + " for " + url;
  if (status == 404) {
    // A missing version file hints at a wrong base; any other missing file points to an incomplete
    // release.
    text += IsVersionFile(url) ? ": is --base right?" : ": the release on the server is incomplete";
  } else if (status == 401 || status == 403) {
    text += ": the server refuses access to it";
  } else if (status >= 500) {
    text += ": the server has a problem; try again later";
  }
  return text;
}

std::string RunLogFacts::Observe(const std::string& line) {
  if (StartsWith(line, kFailPrefix)) {
    const size_t arrow = line.find(kArrow);
    const size_t codeAt = line.rfind(" ResponseCode =");
    // A line without the arrow, or with the code before the arrow, is ignored.
    if (arrow == std::string::npos || codeAt == std::string::npos || codeAt < arrow) return std::string();
    DownloadFailure failure;
    // The URL is the text between the arrow and " ResponseCode =", decoded.
    failure.url = ReadableUrl(line.substr(arrow + std::strlen(kArrow), codeAt - arrow - std::strlen(kArrow)));
    failure.base = BaseOf(failure.url);
    failure.status = std::atoi(line.c_str() + codeAt + std::strlen(" ResponseCode ="));
    // The run log names no reason for a transfer without an answer: ask once more (outside the
    // lock, which other threads' lines need meanwhile).
    failure.reason = DescribeFailure(failure.url, failure.status, failure.status == 0 ? ProbeUrl(failure.url) : "");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.push_back(failure);
    return std::string();
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // Once set, these flags stay set for the rest of the run.
  if (line.find("ParseVersionNow  FileExist") != std::string::npos) m_installedListMissing = true;
  if (line.find("DownFile Md5 Warning") != std::string::npos) m_md5Mismatch = true;
  const char kLocalVersion[] = "GameVersion Mate LocalVersion = ";
  if (StartsWith(line, kLocalVersion)) {
    // Trailing spaces are dropped from the version.
    m_localVersion = line.substr(std::strlen(kLocalVersion));
    while (!m_localVersion.empty() && m_localVersion.back() == ' ') m_localVersion.pop_back();
  }
  if (!StartsWith(line, kStartPrefix)) return std::string();
  const size_t arrow = line.find(kArrow);
  if (arrow == std::string::npos) return std::string();
  std::string url = ReadableUrl(line.substr(arrow + std::strlen(kArrow)));
  while (!url.empty() && url.back() == ' ') url.pop_back();
  const std::string base = BaseOf(url);
  // Only start lines move m_lastBase, so failure lines and other lines in between leave it at the
  // base of the previous start.
  const std::string previous = m_lastBase;
  m_lastBase = base;
  if (previous.empty() || previous == base || m_failures.empty() || m_failures.back().base != previous) {
    return std::string();
  }
  // Each base is announced once, even if the run comes back to it later.
  if (std::find(m_announcedBases.begin(), m_announcedBases.end(), base) != m_announcedBases.end()) return std::string();
  m_announcedBases.push_back(base);
  return m_failures.back().reason + "; trying the backup base " + base;
}

std::vector<DownloadFailure> RunLogFacts::Failures() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy, so the caller reads it without holding the lock.
  return m_failures;
}

bool RunLogFacts::InstalledListMissing() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_installedListMissing;
}

std::string RunLogFacts::LocalVersion() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_localVersion;
}

bool RunLogFacts::Md5Mismatch() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_md5Mismatch;
}

}  // namespace qmupdate
