// The system's path texts (code page 936, "\\" separators, drive letters) and the OS's paths.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts a system path to the OS path: code page 936 to UTF-8, then every "\\" to "/".
// "C:\\..." maps to the user's home folder; another drive letter X maps to the folder named by
// the environment variable QM_DRIVE_X, or fails (empty result and false) when it is not set.
bool ToNativePath(std::string_view systemPath, std::string* nativePath);

// Same, returning the converted text; an unmapped drive gives a path that cannot exist.
std::string NativePath(std::string_view systemPath);

// Converts an OS path (UTF-8) back to a system path (code page 936); separators stay "/".
std::string SystemPath(std::string_view nativePath);

// The last component of a path, after the last "/" or "\\" (code page 936 aware).
std::string BaseName(std::string_view systemPath);

}  // namespace platform
