// Every file below a folder, for commands that publish a whole folder.
#pragma once

#include <string>
#include <vector>

namespace qmpublish {

struct WalkedFile {
  std::string relativePath;  // code page 936 with "\\" separators, as the launcher names it
  std::string systemPath;    // what the system's functions open
};

// Lists the regular files below root (an OS path), sorted by relativePath byte by byte.
// False with a message for a folder that cannot be listed, a name that code page 936 cannot
// write or that holds "\\", an entry that is neither file nor folder, or folders nested deeper
// than 64 levels (a link loop).
bool WalkFolder(const std::string& root, std::vector<WalkedFile>* files, std::string* error);

}  // namespace qmpublish
