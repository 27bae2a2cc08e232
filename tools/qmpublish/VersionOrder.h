// The publisher's order of versions. The launcher only compares versions for equality; the
// publisher orders them to warn before a release that would move players back: runs of digits
// compare as numbers, everything else byte by byte ("1.10" is newer than "1.9").
#pragma once

#include <string>

namespace qmpublish {

// Negative when a is older than b, 0 when they are the same version, positive when newer.
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace qmpublish
