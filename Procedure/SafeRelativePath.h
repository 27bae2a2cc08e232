// A path from a server file list must stay inside the folder it is relative to.
#pragma once

#include <string>

// False for an empty path, an absolute or drive-qualified path, or one with a ".." component
// (either separator).
bool IsSafeRelativePath(const std::string& path);
