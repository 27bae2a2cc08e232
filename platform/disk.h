// Free space of the disk that holds a path.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct DiskSpace {
  uint64_t availableToCaller = 0;  // f_bavail
  uint64_t total = 0;
  uint64_t totalFree = 0;  // f_bfree
};

// Asks about the path itself or, when it does not exist yet, its nearest existing parent.
bool GetDiskSpace(const std::string& path, DiskSpace* space);

}  // namespace platform
