/*
 * Orders two version texts by walking both at once. Where both hold a run of digits, the runs
 * compare as numbers; every other byte compares as an unsigned byte. For example, "1.10" against
 * "1.9" reaches the runs "10" and "1"'s neighbour "9", and the two-digit run wins.
 */
#include "tools/qmpublish/VersionOrder.h"

#include <cctype>

namespace qmpublish {

int CompareVersions(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t endA = i, endB = j;
      while (endA < a.size() && digit(a[endA])) ++endA;
      while (endB < b.size() && digit(b[endB])) ++endB;
      // Leading zeros do not count; then the longer number is the larger one.
      while (i + 1 < endA && a[i] == '0') ++i;
      while (j + 1 < endB && b[j] == '0') ++j;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      const int order = a.compare(i, endA - i, b, j, endB - j);
      if (order != 0) return order < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // When one text runs out first, the longer one is newer: "1.2.1" is newer than "1.2".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  // Texts that match except for leading zeros fall back to byte order. For example, "1.01" against
  // "1.1" gives -1, because '0' comes before '1'.
  return a == b ? 0 : (a < b ? -1 : 1);
}

}  // namespace qmpublish
