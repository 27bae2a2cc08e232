/*
 * Builds the two URLs per base and reads the short version file that a run downloads.
 */
#include "Procedure/ServerLayout.h"

#include <cstdio>
#include <cstring>

#include "build_config.h"
#include "common/base/TextHelpers.h"
#include "platform/files.h"

std::string BackupBasePcob() {
  char text[512];
  std::snprintf(text, sizeof text, "%s/%s", QM_BACKUP_BASE, "PCOB");
  return text;
}

BaseUrls ComposeBaseUrls(const std::string& base, const char* versionSuffix, const char* prefixSuffix) {
  return {base + versionSuffix, base + prefixSuffix};
}

bool ReadVersionFile(const std::string& path, std::string* version) {
  platform::FileHandle file = platform::OpenFile(path, "rb");
  if (!file) return false;
  char buffer[64];
  std::memset(buffer, 0, sizeof buffer);
  const size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
  // A full 64-byte read means the file may be longer, so it is refused. A shorter read keeps the
  // zero terminator left by the memset.
  if (read == sizeof buffer) return false;
  std::string text(buffer);  // up to the first zero byte
  RemoveBlanks(text);
  *version = text;
  return true;
}
