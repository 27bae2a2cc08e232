// One run at a time on a folder, across processes: an exclusive advisory lock (flock) on the
// folder itself, held while the object lives. The operating system releases it when the process
// ends, also when it is killed, so a crash never leaves a stale lock behind, and no lock file is
// left in the folder.
#pragma once

#include <string>

#include "platform/file_descriptor.h"

namespace platform {

enum class FolderLockResult {
  kLocked,     // this object holds the lock
  kHeld,       // another holder has it (another process, or another object of this process)
  kUnlockable  // the folder cannot be opened or the file system refuses locks
};

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on a folder (system path) without waiting.
  FolderLockResult TryLock(const std::string& folder);
  bool Locked() const { return static_cast<bool>(m_fd); }
  void Unlock();

 private:
  FileDescriptor m_fd;
};

}  // namespace platform
