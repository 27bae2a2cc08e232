/*
 * Converts both paths to native form, then calls link(2); a failed conversion returns false
 * without linking.
 */
#include "platform/hardlink.h"

#include <unistd.h>

#include "platform/path.h"

namespace platform {

bool CreateHardLink(const std::string& existing, const std::string& newPath) {
  std::string from, to;
  if (!ToNativePath(existing, &from) || !ToNativePath(newPath, &to)) return false;
  return ::link(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform
