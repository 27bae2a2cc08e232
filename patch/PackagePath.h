// Relative paths taken from packages and patch descriptions, checked before they are joined to a
// folder of the player's disk.
#pragma once

#include <string>

// True when the path stays below whatever folder it is appended to: not empty, not absolute
// ("\\x", "/x"), without a drive ("C:..."), and without ".." components. Separators are "\\" or
// "/"; the trail byte of a two-byte character is never taken for a separator.
bool IsContainedRelativePath(const std::string& path);
