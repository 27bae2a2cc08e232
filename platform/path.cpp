/*
 * Translates between the system's code-page-936 paths and UTF-8 OS paths, mapping drive letters to
 * folders through HomeFolder and QM_DRIVE_ variables.
 */
#include "platform/path.h"

#include <cctype>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/folders.h"

namespace platform {

bool ToNativePath(std::string_view systemPath, std::string* nativePath) {
  std::string path = Cp936ToUtf8(systemPath);
  // UTF-8 never carries 0x5C inside a multi-byte character, so this is safe after conversion.
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // With QM_DRIVE_D=/mnt/d/, "d:\\data\\x.txt" becomes "/mnt/d/data/x.txt". The variable also
  // overrides the home folder for C.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    std::string root;
    if (letter == 'C') {
      root = HomeFolder();
    }
    std::string var = std::string("QM_DRIVE_") + letter;
    if (const char* mapped = std::getenv(var.c_str()); mapped && *mapped) root = mapped;
    if (root.empty()) {
      *nativePath = "/nonexistent-drive-" + std::string(1, letter) + path.substr(2);
      return false;
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string rest = path.substr(2);
    // "C:x" becomes the home folder plus "/x".
    if (!rest.empty() && rest.front() != '/') rest.insert(rest.begin(), '/');
    path = root + rest;
  }
  *nativePath = std::move(path);
  return true;
}

std::string NativePath(std::string_view systemPath) {
  std::string native;
  ToNativePath(systemPath, &native);
  return native;
}

std::string SystemPath(std::string_view nativePath) {
  return Utf8ToCp936(nativePath);
}

// Skips the trail byte after each lead byte above 0x80 (except 0xFF), so a 0x5C trail byte is not
// taken for a separator. "a\\b/c.txt" gives "c.txt"; a trailing separator gives "".
std::string BaseName(std::string_view systemPath) {
  size_t start = 0;
  for (size_t i = 0; i < systemPath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(systemPath[i]);
    if (c > 0x80 && c != 0xFF && i + 1 < systemPath.size()) {
      ++i;  // lead byte of a two-byte character: its trail byte may be 0x5C
      continue;
    }
    if (c == '\\' || c == '/') start = i + 1;
  }
  return std::string(systemPath.substr(start));
}

}  // namespace platform
