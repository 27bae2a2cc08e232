#include "installer/EnsureDirs.h"

#include "common/base/FileHelpers.h"
#include "platform/files.h"

bool EnsureDirs(const std::string& path, bool isFile) {
  if (path.size() < 2) return false;
  std::string folder = path;
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (isFile) {
    const size_t separator = LastPathSeparator(folder);
    folder = separator == std::string::npos ? std::string() : folder.substr(0, separator + 1);
  }
  if (folder.empty()) return true;  // a file in the current folder, or the root "/"
  if (platform::IsDirectory(folder)) return true;
  if (folder.back() != '\\') folder += '\\';

  bool lastDone = false;
  for (size_t i = 0; i < folder.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(folder[i]);
    if (c > 0x80 && c != 0xFF) {
      ++i;  // a two-byte character's trail byte is no separator
      continue;
    }
    if (c != '\\') continue;
    const std::string prefix = folder.substr(0, i);
    if (prefix.empty()) {
      lastDone = true;  // the file system's root of a POSIX path
      continue;
    }
    lastDone = platform::IsDirectory(prefix) || platform::CreateDir(prefix);
  }
  return lastDone;
}
