/*
 * Wraps one read-write descriptor with positioned writes, so parts of the file can be written in
 * any order without a shared file offset.
 */
#include "platform/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path.h"

namespace platform {

bool RandomAccessFile::Open(const std::string& path, bool truncate) {
  std::string native;
  if (!ToNativePath(path, &native)) {
    // A path with no native form reports ENOENT, so callers read errno as after any failed open.
    errno = ENOENT;
    return false;
  }
  // When absent, the file is created with mode 0644 less the umask.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  m_fd = FileDescriptor(::open(native.c_str(), flags, 0644));
  return static_cast<bool>(m_fd);
}

bool RandomAccessFile::WriteAt(const void* data, size_t size, int64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::pwrite(m_fd.get(), bytes, size, static_cast<off_t>(offset));
    // Interrupted calls retry; a partial write advances data and offset, so 4096 of 10000 bytes
    // leaves 5904 to write at offset+4096.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes would repeat forever, so it is reported as a full disk.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return true;
}

bool RandomAccessFile::Truncate(int64_t size) {
  return ::ftruncate(m_fd.get(), static_cast<off_t>(size)) == 0;
}

int64_t RandomAccessFile::Size() const {
  struct stat info {};
  if (::fstat(m_fd.get(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool RandomAccessFile::Close() {
  return m_fd.Close();
}

}  // namespace platform
