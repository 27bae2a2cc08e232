// Files and folders, addressed by system paths (code page 936, "\\" or "/" separators).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_handle.h"

namespace platform {

bool PathExists(const std::string& path);  // a file or a directory
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// True when the path itself is a symbolic link (not followed; a trailing separator is ignored).
bool IsSymlink(const std::string& path);
// Size in bytes, or -1 when the path cannot be examined or is not a file.
int64_t FileSize(const std::string& path);

// The read-only attribute is the owner's write permission. Never changed through a link: a path
// that is a symbolic link fails (ELOOP).
bool SetReadOnly(const std::string& path, bool readOnly);

// Gives the file `to` the permission bits of `from` (set-user-id and the like left out); its owner
// may always read and write it, so that a later update or clean-up can replace or delete it.
// Never through a link: `to` being one fails (ELOOP).
bool CopyPermissions(const std::string& from, const std::string& to);

// Creates one folder; false when it exists already or its parent is missing.
bool CreateDir(const std::string& path);
// Removes an empty folder.
bool RemoveDir(const std::string& path);
// Deletes a file; a symbolic link is removed itself, whatever it points to.
bool DeleteFile(const std::string& path);
// Deletes a folder with everything below it. Links are removed as links and never followed, also
// when the folder itself is one (then only the link goes). Stops at the first entry that cannot
// be deleted (a read-only file among them, EACCES); false as well when the folder is missing.
bool DeleteTree(const std::string& path);
// Copies a file's bytes and permissions. With failIfExists, an existing destination is an error.
// The copy is placed like every file the system places (durable_file.h): a read-only
// destination is refused, and a failed copy leaves the destination as it was.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Renames a file or folder; an existing destination file is replaced only when replace is set.
bool MoveFile(const std::string& from, const std::string& to, bool replace);

struct DirEntry {
  std::string name;          // code page 936
  bool isDirectory = false;  // a folder, or a link to one
  bool isLink = false;       // the entry itself is a symbolic link (to whatever)
};
// The folder's entries without "." and ".."; false when the folder cannot be listed.
bool ListDir(const std::string& path, std::vector<DirEntry>* entries);

// fopen with a system path; the handle owns the stream (empty when the open failed). Writing
// never goes through a symbolic link at the file's place: "w" modes replace the link with a new
// file, "a" and "r+" modes fail (ELOOP).
FileHandle OpenFile(const std::string& path, const char* mode);

// The error number of the last failed call on this thread.
int LastError();

}  // namespace platform
