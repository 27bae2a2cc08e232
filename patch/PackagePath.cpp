#include "patch/PackagePath.h"

bool IsContainedRelativePath(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '\\' || path[0] == '/') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // "C:x" is relative to a drive
  std::string component;
  for (size_t i = 0; i <= path.size(); ++i) {
    unsigned char c = i < path.size() ? static_cast<unsigned char>(path[i]) : '\\';
    if (c > 0x80 && c != 0xFF && i + 1 < path.size()) {
      component += path[i];
      component += path[++i];  // a lead byte and its trail byte, which may be 0x5C
      continue;
    }
    if (c == '\\' || c == '/') {
      if (component == "..") return false;
      component.clear();
      continue;
    }
    if (c == ':') return false;  // a drive or a stream name inside the path
    component += static_cast<char>(c);
  }
  return true;
}
