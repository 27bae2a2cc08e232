#include "patch/ZipPackage.h"

#include <zzip/zzip.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/PackagePath.h"
#include "platform/durable_file.h"
#include "platform/files.h"
#include "platform/path.h"

namespace {

constexpr size_t kPieceSize = 10485760;

struct DirCloser {
  void operator()(ZZIP_DIR* dir) const { zzip_dir_close(dir); }
};
struct EntryCloser {
  void operator()(ZZIP_FILE* file) const { zzip_file_close(file); }
};
using ZipDir = std::unique_ptr<ZZIP_DIR, DirCloser>;
using ZipEntry = std::unique_ptr<ZZIP_FILE, EntryCloser>;

bool IsFolderName(const std::string& name) {
  if (name.empty()) return false;
  char last = name.back();
  if (last == '/') return true;
  // A final 0x5C may be the trail byte of a two-byte character.
  return last == '\\' && LastPathSeparator(name) == name.size() - 1;
}

// Reads exactly length bytes unless the entry ends early or fails.
bool ReadFull(ZZIP_FILE* entry, char* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    zzip_ssize_t n = zzip_file_read(entry, buffer + done, length - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Install pages unpack straight into the game root: every entry is placed whole.
bool CopyEntry(ZZIP_FILE* entry, int64_t size, const std::string& target, std::vector<char>* buffer) {
  platform::FilePlacement out;
  if (!out.Begin(target)) return false;
  int64_t remaining = size;
  while (remaining > 0) {
    size_t piece = remaining < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(remaining) : kPieceSize;
    if (buffer->size() < piece) buffer->resize(kPieceSize);
    if (!ReadFull(entry, buffer->data(), piece) || std::fwrite(buffer->data(), 1, piece, out.File()) != piece) {
      return false;
    }
    remaining -= static_cast<int64_t>(piece);
  }
  return out.Finish();
}

}  // namespace

bool UnComPress(const std::string& archivePath, const std::string& destination) {
  if (archivePath.empty() || destination.empty()) return false;
  std::string native;
  if (!platform::ToNativePath(archivePath, &native)) return false;
  zzip_error_t error = ZZIP_NO_ERROR;
  ZipDir dir(zzip_dir_open(native.c_str(), &error));
  if (!dir) return false;

  std::vector<std::string> names;
  ZZIP_DIRENT dirent;
  while (zzip_dir_read(dir.get(), &dirent)) {
    std::string name = dirent.d_name ? dirent.d_name : "";
    if (name.empty() || IsFolderName(name)) continue;
    // Checked for every entry first, so that a hostile package writes nothing at all.
    if (!IsContainedRelativePath(name)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, entry outside the folder  Entry =%s", "RvPatchUser", __LINE__,
                     name.c_str());
      return false;
    }
    names.push_back(name);
  }

  std::vector<char> buffer;
  for (const std::string& name : names) {
    ZipEntry entry(zzip_file_open(dir.get(), name.c_str(), ZZIP_CASELESS));
    if (!entry) continue;
    ZZIP_STAT stat;
    if (zzip_file_stat(entry.get(), &stat) != 0 || stat.st_size < 0) continue;
    std::string target = destination + "\\" + name;
    if (!MakeDirsForPath(target, true)) return false;
    if (!CopyEntry(entry.get(), stat.st_size, target, &buffer)) return false;
  }
  return true;
}
