/*
 * Opens a file or a folder read-only and fsyncs its descriptor; FileDescriptor closes the
 * descriptor on every return.
 */
#include "platform/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.h"
#include "platform/path.h"

namespace platform {

bool SyncFile(const std::string& path) {
  std::string native;
  if (!ToNativePath(path, &native)) return false;
  // With O_NOFOLLOW, a link at the path fails the open, so nothing is synced through a link.
  FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  return ::fsync(fd.get()) == 0;
}

bool SyncFolder(const std::string& folder) {
  std::string native;
  // An empty folder name means the current folder.
  if (!ToNativePath(folder.empty() ? std::string(".") : folder, &native)) return false;
  FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return false;
  // errno is read inside the expression, before the descriptor's destructor closes it.
  return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

}  // namespace platform
