// The free-space text the installer shows after "所剩硬盘空间:".
#pragma once

#include <cstdint>
#include <string>

// "%0.2fGB" above 1073741824 bytes, "%0.2fMB" above 1048576, "%0.2fKB" above 1024, else
// "%dByte": 1024 gives "1024Byte", 1073741824 gives "1024.00MB".
std::string FormatDiskSize(uint64_t bytes);

// The total free bytes (not only those available to the user) of the disk that holds the path,
// formatted with FormatDiskSize. A path with a drive ("D:\\Games") asks about the drive "D:";
// a path without one asks about the disk of the path itself (its nearest existing folder). An
// empty path or a failed query gives an empty text.
std::string FreeSpaceText(const std::string& path);
