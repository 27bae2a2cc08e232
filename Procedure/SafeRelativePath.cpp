/*
 * Refuses rooted, drive-qualified or ".."-containing paths by scanning them one component at a
 * time.
 */
#include "Procedure/SafeRelativePath.h"

bool IsSafeRelativePath(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
  if (path.size() >= 2 && path[1] == ':') return false;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    // A separator is assumed one past the end, so the last component is checked too.
    unsigned char c = i < path.size() ? static_cast<unsigned char>(path[i]) : '\\';
    // A byte above 0x80, other than 0xFF, skips the byte after it, even when that byte equals a
    // separator.
    if (i < path.size() && c > 0x80 && c != 0xFF) {
      ++i;  // two-byte character: its trail byte is no separator
      continue;
    }
    if (c == '\\' || c == '/') {
      if (path.compare(start, i - start, "..") == 0) return false;
      start = i + 1;
    }
  }
  return true;
}
