// The files of a folder to publish, named as the launcher names them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PublishFile {
  std::string relativePath;  // code page 936, "\\" separators: the description's path
  std::string zipName;       // the same with "/" separators: the package entry's name
  std::string systemPath;    // what the system's functions open
  int64_t size = 0;
};

// Every regular file below root (a system path), sorted by relativePath byte by byte. False with
// a message for a folder that cannot be listed or a name a description cannot carry (a comma,
// which separates description fields, or a path longer than the reader's 519 characters).
bool ListPublishFolder(const std::string& root, std::vector<PublishFile>* files, std::string* error);
