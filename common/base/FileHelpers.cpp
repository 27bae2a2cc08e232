#include "common/base/FileHelpers.h"

#include <cstdio>
#include <vector>

#include "common/base/LaunchLog.h"
#include "platform/durable_file.h"
#include "platform/files.h"

bool FileExists(const std::string& path) {
  return platform::PathExists(path);
}

int32_t FileSizeOf(const std::string& path) {
  // A link in place of a file is never taken for the file: it counts as missing and is replaced.
  if (path.empty() || platform::IsSymlink(path)) return -1;
  if (!platform::OpenFile(path, "rb")) return -1;
  int64_t size = platform::FileSize(path);
  if (size < 0) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(size));
}

size_t LastPathSeparator(const std::string& path) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c > 0x80 && c != 0xFF) {
      ++i;  // the trail byte of a two-byte character may be 0x5C
      continue;
    }
    if (c == '\\' || c == '/') last = i;
  }
  return last;
}

namespace {

// A relative path that stays in the current folder (the launcher folder): the system's own
// folders. Paths into the game root begin with "..".
bool IsBelowCurrentFolder(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':')) return false;
  return !(path.size() >= 2 && path[0] == '.' && path[1] == '.' &&
           (path.size() == 2 || path[2] == '\\' || path[2] == '/'));
}

}  // namespace

bool MakeDirs(const std::string& directory) {
  if (directory.empty() || directory.size() > 260) return false;
  // Below the launcher folder every component is checked: a link found where one of the
  // system's folders belongs is removed and a real folder made, so that nothing is written
  // through it. Elsewhere (the game root) a folder link the player placed is followed.
  const bool ownFolder = IsBelowCurrentFolder(directory);
  if (!ownFolder && platform::IsDirectory(directory)) return true;
  size_t sep = LastPathSeparator(directory);
  if (sep != std::string::npos && sep > 0) {
    std::string parent = directory.substr(0, sep);
    // "C:" and "/" are roots: nothing to make above them.
    if (!(parent.size() == 2 && parent[1] == ':') && !MakeDirs(parent)) return false;
  }
  if (ownFolder && directory != "." && platform::IsSymlink(directory)) {
    WriteLaunchLog("MakeDirs: %s is a link; removed and made as a folder", directory.c_str());
    if (!platform::DeleteFile(directory)) return false;
  }
  if (platform::IsDirectory(directory)) return true;
  return platform::CreateDir(directory) || platform::IsDirectory(directory);
}

bool MakeDirsForPath(const std::string& path, bool pathIsFile) {
  if (path.size() < 2) return false;
  std::string p = path;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  if (!p.empty() && p.back() == '\\' && LastPathSeparator(p) == p.size() - 1) p.pop_back();
  if (pathIsFile) {
    size_t sep = LastPathSeparator(p);
    if (sep == std::string::npos) return true;  // a file in the current folder
    p.resize(sep);
  }
  return MakeDirs(p);
}

bool DeleteDirTree(const std::string& directory) {
  // Links below the folder, or the folder itself when it is one, are removed as links: the
  // content they point to is never touched.
  return platform::DeleteTree(directory);
}

bool CopyFileOver(const std::string& source, const std::string& destination) {
  if (!platform::PathExists(source)) return false;
  // A link at the destination is replaced by the copy; its target's attribute is not touched.
  if (platform::PathExists(destination) && !platform::IsSymlink(destination) &&
      !platform::SetReadOnly(destination, false)) {
    return false;
  }
  return platform::CopyFile(source, destination, false);
}

bool WriteWholeFile(const std::string& path, const void* bytes, size_t length) {
  if (!platform::PathExists(path)) return false;
  // A link is replaced by the new content, never written through.
  if (platform::IsSymlink(path)) return platform::PlaceFile(path, bytes, length);
  platform::SetReadOnly(path, false);
  // Rewritten in place, as its callers expect: it deciphers descriptions in the working folders,
  // which a later run fetches again, not files the system places.
  platform::FileHandle f = platform::OpenFile(path, "wb+");
  if (!f) return false;
  bool ok = std::fwrite(bytes, 1, length, f.get()) == length;
  ok = (std::fflush(f.get()) == 0) && ok;
  ok = f.Close() && ok;
  return ok;
}
