#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/durable_file.h"
#include "platform/file_descriptor.h"
#include "platform/path.h"

namespace platform {
namespace {

bool StatPath(const std::string& path, struct stat* st) {
  std::string native;
  if (!ToNativePath(path, &native)) {
    errno = ENOENT;
    return false;
  }
  return ::stat(native.c_str(), st) == 0;
}

// The OS path of the name itself: without trailing separators, which would make the calls that
// do not follow links follow one anyway ("link/" names the link's target).
bool NoFollowPath(const std::string& path, std::string* native) {
  if (!ToNativePath(path, native)) {
    errno = ENOENT;
    return false;
  }
  while (native->size() > 1 && native->back() == '/') native->pop_back();
  return true;
}

// Removes everything below the open folder, then the folder's name in its parent. Links are
// removed as names; nothing is followed, and the walk works on descriptors, so a folder swapped
// for a link during the walk is not entered either.
bool RemoveTreeAt(int parentFd, const std::string& name) {
  FileDescriptor fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return false;
  std::vector<std::string> names;
  {
    int listFd = ::dup(fd.get());
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
      ::close(listFd);
      return false;
    }
    while (dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
  }
  for (const std::string& child : names) {
    struct stat st;
    if (::fstatat(fd.get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      if (!RemoveTreeAt(fd.get(), child)) return false;
      continue;
    }
    // A read-only file is protected from deletion, also for root, as the system expects.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
      errno = EACCES;
      return false;
    }
    if (::unlinkat(fd.get(), child.c_str(), 0) != 0) return false;
  }
  return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool CopyBytes(int in, int out) {
  // sendfile copies inside the kernel; fall back to read/write where it is not supported.
  for (;;) {
    ssize_t n = ::sendfile(out, in, nullptr, 1 << 30);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    break;
  }
  static thread_local char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

bool PathExists(const std::string& path) {
  struct stat st;
  return StatPath(path, &st);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISREG(st.st_mode);
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  if (!StatPath(path, &st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool IsSymlink(const std::string& path) {
  std::string native;
  struct stat st;
  return NoFollowPath(path, &native) && ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  std::string native;
  if (!NoFollowPath(path, &native)) return false;
  // The mode is read and changed on the file that was opened, never through a link.
  FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd) {
    // A file its owner may not read cannot be opened: change it by name, once it is known not
    // to be a link.
    if (errno != EACCES || ::lstat(native.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return false;
    }
  } else if (::fstat(fd.get(), &st) != 0) {
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return fd ? ::fchmod(fd.get(), mode) == 0 : ::chmod(native.c_str(), mode) == 0;
}

bool CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st;
  std::string native;
  if (!StatPath(from, &st) || !NoFollowPath(to, &native)) return false;
  FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return fd && ::fchmod(fd.get(), (st.st_mode & 0777) | S_IRUSR | S_IWUSR) == 0;
}

bool CreateDir(const std::string& path) {
  std::string native;
  if (!ToNativePath(path, &native)) return false;
  return ::mkdir(native.c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& path) {
  std::string native;
  if (!ToNativePath(path, &native)) return false;
  return ::rmdir(native.c_str()) == 0;
}

bool DeleteFile(const std::string& path) {
  std::string native;
  if (!ToNativePath(path, &native)) return false;
  struct stat st;
  if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // A read-only file is protected from deletion, also for root, as the system expects.
  if (::lstat(native.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    errno = EACCES;
    return false;
  }
  return ::unlink(native.c_str()) == 0;
}

bool DeleteTree(const std::string& path) {
  std::string native;
  if (!NoFollowPath(path, &native)) return false;
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return ::unlink(native.c_str()) == 0;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return RemoveTreeAt(AT_FDCWD, native);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  std::string src, dst;
  if (!ToNativePath(from, &src) || !ToNativePath(to, &dst)) return false;
  FileDescriptor in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return false;
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  struct stat existing;
  if (failIfExists && ::stat(dst.c_str(), &existing) == 0) {
    errno = EEXIST;
    return false;
  }
  FilePlacement placement;
  if (!placement.BeginNative(dst)) return false;
  // Nothing goes through the stream's buffer: the bytes are copied on its descriptor.
  if (!placement.SetPermissions(st.st_mode & 07777) || !CopyBytes(in.get(), ::fileno(placement.File()))) {
    return false;  // the placement is abandoned: the destination stays as it was
  }
  return placement.Finish();
}

bool MoveFile(const std::string& from, const std::string& to, bool replace) {
  std::string src, dst;
  if (!ToNativePath(from, &src) || !ToNativePath(to, &dst)) return false;
  if (replace) return ::rename(src.c_str(), dst.c_str()) == 0;
  // renameat2 with RENAME_NOREPLACE keeps an existing destination.
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  if (::lstat(dst.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(src.c_str(), dst.c_str()) == 0;
}

bool ListDir(const std::string& path, std::vector<DirEntry>* entries) {
  entries->clear();
  std::string native;
  if (!ToNativePath(path, &native)) return false;
  DIR* dir = ::opendir(native.c_str());
  if (!dir) return false;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DirEntry entry;
    entry.name = Utf8ToCp936(e->d_name);
    const std::string child = native + "/" + e->d_name;
    struct stat st;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN && ::lstat(child.c_str(), &st) == 0) {
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    entry.isLink = type == DT_LNK;
    entry.isDirectory = type == DT_DIR || (entry.isLink && ::stat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    entries->push_back(std::move(entry));
  }
  ::closedir(dir);
  return true;
}

FileHandle OpenFile(const std::string& path, const char* mode) {
  std::string native;
  if (!ToNativePath(path, &native)) {
    errno = ENOENT;
    return FileHandle();
  }
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC;
  switch (mode[0]) {
    case 'r':
      // Reading may follow a link; only writes never do.
      if (!plus) return FileHandle(std::fopen(native.c_str(), mode));
      flags |= O_RDWR;
      break;
    case 'w':
      flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return FileHandle();
  }
  // Nothing is written through a link at the file's place: a new file ("w") replaces the link,
  // an append or an update through one fails (ELOOP).
  int fd = ::open(native.c_str(), flags | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == ELOOP && mode[0] == 'w' && ::unlink(native.c_str()) == 0) {
    fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_EXCL, 0666);
  }
  if (fd < 0) return FileHandle();
  FILE* file = ::fdopen(fd, mode);
  if (!file) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return FileHandle(file);
}

int LastError() {
  return errno;
}

}  // namespace platform
