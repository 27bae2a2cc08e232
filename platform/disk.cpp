/*
 * Reports a path's disk space through statvfs. A path that does not exist yet is walked up one
 * component at a time until a folder answers.
 */
#include "platform/disk.h"

#include <sys/statvfs.h>

#include "platform/path.h"

namespace platform {

bool GetDiskSpace(const std::string& path, DiskSpace* space) {
  std::string native;
  if (!ToNativePath(path, &native)) return false;
  if (native.empty()) native = ".";
  struct statvfs st;
  while (::statvfs(native.c_str(), &st) != 0) {
    // Walk up to the nearest existing parent.
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) {
      native = ".";
    } else if (slash == 0) {
      native = "/";
    } else {
      native.resize(slash);
    }
    if (::statvfs(native.c_str(), &st) == 0) break;
    // The walk ends at "/" or "."; if even that cannot be statted, the call fails.
    if (native == "/" || native == ".") return false;
  }
  // Block counts are in units of f_frsize; f_bsize is used when that is zero.
  uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  space->availableToCaller = static_cast<uint64_t>(st.f_bavail) * unit;
  space->total = static_cast<uint64_t>(st.f_blocks) * unit;
  space->totalFree = static_cast<uint64_t>(st.f_bfree) * unit;
  return true;
}

}  // namespace platform
