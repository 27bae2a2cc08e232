// Server bases, URL composition and version files shared by every procedure.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The second and third base of every procedure: the backup base followed by "/PCOB".
std::string BackupBasePcob();

// A procedure's two URLs per base: the version file (or patch history) and the folder prefix.
struct BaseUrls {
  std::string versionUrl;
  std::string folderPrefix;
};
// base + versionSuffix and base + prefixSuffix, joined directly (suffixes start with "\\").
BaseUrls ComposeBaseUrls(const std::string& base, const char* versionSuffix, const char* prefixSuffix);

// The version-file URL of every base, in order.
template <size_t N>
std::vector<std::string> VersionFileUrls(const BaseUrls (&bases)[N]) {
  std::vector<std::string> urls;
  for (const BaseUrls& base : bases) urls.push_back(base.versionUrl);
  return urls;
}
// A file below the folder prefix of every base (relative starts after the prefix), in order.
template <size_t N>
std::vector<std::string> FolderFileUrls(const BaseUrls (&bases)[N], const std::string& relative) {
  std::vector<std::string> urls;
  for (const BaseUrls& base : bases) urls.push_back(base.folderPrefix + relative);
  return urls;
}

// Reads a downloaded version file: at most 63 usable bytes, text up to the first zero byte,
// blanks removed. False when the file cannot be opened or holds 64 bytes or more.
bool ReadVersionFile(const std::string& path, std::string* version);
