/*
 * Formats a disk's free byte count in the largest unit the count exceeds, and queries that count
 * for a path's drive or folder.
 */
#include "installer/DiskSizeText.h"

#include <cctype>
#include <cstdio>

#include "platform/disk.h"

std::string FormatDiskSize(uint64_t bytes) {
  constexpr uint64_t kKiB = 1024, kMiB = 1048576, kGiB = 1073741824;
  char text[64];
  // The thresholds are strict, so 1536 bytes gives "1.50KB" while exactly 1024 bytes stays in
  // bytes.
  if (bytes > kGiB) {
    std::snprintf(text, sizeof text, "%0.2fGB", static_cast<double>(bytes) / kGiB);
  } else if (bytes > kMiB) {
    std::snprintf(text, sizeof text, "%0.2fMB", static_cast<double>(bytes) / kMiB);
  } else if (bytes > kKiB) {
    std::snprintf(text, sizeof text, "%0.2fKB", static_cast<double>(bytes) / kKiB);
  } else {
    // Here bytes is at most 1024, so the int cast loses nothing.
    std::snprintf(text, sizeof text, "%dByte", static_cast<int>(bytes));
  }
  return text;
}

std::string FreeSpaceText(const std::string& path) {
  if (path.empty()) return std::string();
  // A drive ("D:") stands for its whole disk; any other path is asked about where it lies.
  const bool hasDrive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  platform::DiskSpace space;
  if (!platform::GetDiskSpace(hasDrive ? path.substr(0, 2) : path, &space)) return std::string();
  return FormatDiskSize(space.totalFree);
}
