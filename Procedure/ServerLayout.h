// Server bases, URL composition and version files shared by every procedure.
#pragma once

#include <string>

// The second and third base of every procedure: the backup base followed by "/PCOB".
std::string BackupBasePcob();

// A procedure's two URLs per base: the version file (or patch history) and the folder prefix.
struct BaseUrls {
  std::string versionUrl;
  std::string folderPrefix;
};
// base + versionSuffix and base + prefixSuffix, joined directly (suffixes start with "\\").
BaseUrls ComposeBaseUrls(const std::string& base, const char* versionSuffix, const char* prefixSuffix);

// Reads a downloaded version file: at most 63 usable bytes, text up to the first zero byte,
// blanks removed. False when the file cannot be opened or holds 64 bytes or more.
bool ReadVersionFile(const std::string& path, std::string* version);
