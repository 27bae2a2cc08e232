#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/path.h"

namespace platform {
namespace {

constexpr const char kTemporarySuffix[] = ".qmplace~";

// Only a file that may be overwritten is replaced; a missing one is simply created. A link at
// the target is replaced by the new file (the rename replaces the name): nothing is written
// through it, and what it points to is not looked at.
bool TargetAcceptsPlacement(const std::string& nativeTarget) {
  struct stat st;
  if (::lstat(nativeTarget.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if ((st.st_mode & S_IWUSR) == 0) {
    errno = EACCES;  // read-only, also for root: the caller clears the attribute first
    return false;
  }
  return true;
}

// A file system that cannot sync a folder (EINVAL) keeps its names by other means.
bool SyncFolderOf(const std::string& nativePath) {
  const size_t slash = nativePath.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : nativePath.substr(0, slash));
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return false;
  return ::fsync(dir.get()) == 0 || errno == EINVAL;
}

}  // namespace

FilePlacement::~FilePlacement() {
  Abandon();
}

bool FilePlacement::Begin(const std::string& target) {
  std::string native;
  if (!ToNativePath(target, &native)) {
    errno = ENOENT;
    return false;
  }
  return BeginNative(native);
}

bool FilePlacement::BeginNative(const std::string& nativeTarget) {
  Abandon();
  if (!TargetAcceptsPlacement(nativeTarget)) return false;
  const std::string temp = nativeTarget + kTemporarySuffix;
  // The temporary name is the system's own: whatever is found there (a leftover, or a link that
  // would take the bytes elsewhere) goes, and the file is made new.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  m_file = FileHandle(::fdopen(fd, "wb"));
  if (!m_file) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    return false;
  }
  m_temp = temp;
  m_target = nativeTarget;
  return true;
}

bool FilePlacement::SetPermissions(unsigned mode) {
  return m_file && ::fchmod(::fileno(m_file.get()), static_cast<mode_t>(mode)) == 0;
}

bool FilePlacement::Finish() {
  if (!m_file) {
    errno = EBADF;
    return false;
  }
  bool ok = std::fflush(m_file.get()) == 0 && ::fsync(::fileno(m_file.get())) == 0;
  ok = m_file.Close() && ok;
  if (!ok || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    Abandon();
    return false;
  }
  // The new content has the target's name; what is left is to make the name last.
  const std::string target = std::move(m_target);
  m_temp.clear();
  m_target.clear();
  return SyncFolderOf(target);
}

void FilePlacement::Abandon() {
  if (m_temp.empty()) return;
  const int saved = errno;
  m_file.Close();
  ::unlink(m_temp.c_str());
  m_temp.clear();
  m_target.clear();
  errno = saved;
}

bool PlaceFile(const std::string& target, const void* bytes, size_t length) {
  FilePlacement placement;
  if (!placement.Begin(target)) return false;
  if (length > 0 && std::fwrite(bytes, 1, length, placement.File()) != length) return false;
  return placement.Finish();
}

bool MoveFileIntoPlace(const std::string& from, const std::string& target) {
  std::string nativeFrom, nativeTarget;
  if (!ToNativePath(from, &nativeFrom) || !ToNativePath(target, &nativeTarget)) {
    errno = ENOENT;
    return false;
  }
  if (!TargetAcceptsPlacement(nativeTarget)) return false;
  FileDescriptor file(::open(nativeFrom.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file || ::fsync(file.get()) != 0 || !file.Close()) return false;
  return ::rename(nativeFrom.c_str(), nativeTarget.c_str()) == 0 && SyncFolderOf(nativeTarget);
}

}  // namespace platform
