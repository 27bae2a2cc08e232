// What the run log tells about a failure that the notifications do not: which download failed
// on which server base and why (HTTP status, or the reason the server could not be reached),
// the switch to a backup base, a missing installed file list, MD5 mismatches. Lines arrive from
// any thread; the facts are read on another.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qmupdate {

struct DownloadFailure {
  std::string url;     // as requested, without the cache-busting query
  std::string base;    // the server base the request was made below
  int status = 0;      // HTTP status; 0: no answer
  std::string reason;  // "cannot reach HOST:PORT (connection refused)", "HTTP 404 Not Found for URL: hint"
};

class RunLogFacts {
 public:
  // Takes one run log line (UTF-8). Returns a line worth showing at once: the first switch to
  // another server base, or "".
  std::string Observe(const std::string& line);

  std::vector<DownloadFailure> Failures() const;
  bool InstalledListMissing() const;
  bool Md5Mismatch() const;
  // The installed version the game patch read ("" before it did).
  std::string LocalVersion() const;

  // The server base of a request: the part before the server's area folder.
  static std::string BaseOf(const std::string& url);
  // The words for a failed download of url with an HTTP status (0: none, then reason is the
  // reason the server could not be reached).
  static std::string DescribeFailure(const std::string& url, int status, const std::string& unreachableReason);

 private:
  mutable std::mutex m_mutex;
  std::vector<DownloadFailure> m_failures;
  std::string m_lastBase;
  std::vector<std::string> m_announcedBases;
  bool m_installedListMissing = false;
  bool m_md5Mismatch = false;
  std::string m_localVersion;
};

// The URL as the user knows it: without "?rand=", with %XX decoded.
std::string ReadableUrl(const std::string& url);

}  // namespace qmupdate
