#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path.h"

namespace platform {

FolderLockResult FolderLock::TryLock(const std::string& folder) {
  Unlock();
  std::string native;
  if (!ToNativePath(folder, &native)) return FolderLockResult::kUnlockable;
  FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return FolderLockResult::kUnlockable;
  // A lock belongs to the open file description: a second open of the same folder, in this
  // process or another, is refused while this one holds it.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? FolderLockResult::kHeld : FolderLockResult::kUnlockable;
  }
  m_fd = std::move(fd);
  return FolderLockResult::kLocked;
}

void FolderLock::Unlock() {
  if (m_fd) ::flock(m_fd.get(), LOCK_UN);
  m_fd.Close();
}

}  // namespace platform
