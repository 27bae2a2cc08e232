// File helpers shared by the procedures and the patch engine. Paths are the system's texts
// (code page 936, "\\" separators, relative to the launcher folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

bool FileExists(const std::string& path);
// Low 32 bits of the file's size; -1 for an empty path or a file that cannot be opened.
int32_t FileSizeOf(const std::string& path);
// True when the folder exists or was made (parents first).
bool MakeDirs(const std::string& directory);
// Makes the folders of a path: the whole path, or its folder part when pathIsFile is set.
bool MakeDirsForPath(const std::string& path, bool pathIsFile);
// Deletes a folder with everything below it; stops at the first entry that cannot be deleted.
bool DeleteDirTree(const std::string& directory);
// Copies over an existing destination, clearing its read-only attribute first.
bool CopyFileOver(const std::string& source, const std::string& destination);
// Rewrites an existing file with exactly these bytes.
bool WriteWholeFile(const std::string& path, const void* bytes, size_t length);
// Index of the last "\\" or "/" that is not the trail byte of a two-byte character, or npos.
size_t LastPathSeparator(const std::string& path);
