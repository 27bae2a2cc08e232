/*
 * Tests the owner's write bit with lstat, so a link itself is never reported as read-only, and a
 * path that cannot be converted or statted gives false.
 */
#include "platform/file_attributes.h"

#include <sys/stat.h>

#include "platform/path.h"

namespace platform {

bool IsReadOnly(const std::string& path) {
  std::string native;
  if (!ToNativePath(path, &native)) return false;
  struct stat st;
  return ::lstat(native.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace platform
