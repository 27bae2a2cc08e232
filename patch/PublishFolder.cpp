/*
 * Collects every regular file below a publish root, recording for each its backslash relative
 * path, its slash-separated package entry name, its system path and its size. Walk recurses depth
 * first and builds both name forms side by side. It stops at the first problem and writes the
 * message into error. ListPublishFolder clears the output, checks that the root is a folder,
 * starts Walk at depth 0 with empty names and then sorts the result.
 */
#include "patch/PublishFolder.h"

#include <algorithm>

#include "platform/files.h"

namespace {

constexpr size_t kMaxDescribedPath = 400;  // leaves room for the other fields of a 519-character value
constexpr int kMaxDepth = 64;

bool Walk(const std::string& root, const std::string& relative, const std::string& zipName, int depth,
          std::vector<PublishFile>* files, std::string* error) {
  // The root is listed at depth 0, so a folder nested 65 levels below it fails here.
  if (depth > kMaxDepth) {
    *error = "folders nested too deeply below " + root;
    return false;
  }
  // An empty relative path stands for the root itself, so top-level entries get no leading
  // separator, as in "a.txt" rather than "\a.txt".
  const std::string folder = relative.empty() ? root : root + "\\" + relative;
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDir(folder, &entries)) {
    *error = "cannot list " + folder;
    return false;
  }
  for (const platform::DirEntry& entry : entries) {
    const std::string childRelative = relative.empty() ? entry.name : relative + "\\" + entry.name;
    const std::string childZip = zipName.empty() ? entry.name : zipName + "/" + entry.name;
    // Folder names are checked too, before recursing, so a comma in a folder's name fails even if
    // the folder holds no files.
    if (entry.name.find(',') != std::string::npos) {
      *error = "a description cannot carry the comma in " + childRelative;
      return false;
    }
    if (entry.isDirectory) {
      if (!Walk(root, childRelative, childZip, depth + 1, files, error)) return false;
      continue;
    }
    const std::string systemPath = root + "\\" + childRelative;
    // Entries that are neither folders nor regular files are skipped without an error.
    if (!platform::IsRegularFile(systemPath)) continue;
    // The limit counts bytes of the relative path: 400 passes, 401 fails.
    if (childRelative.size() > kMaxDescribedPath) {
      *error = "path too long for a description: " + childRelative;
      return false;
    }
    PublishFile file;
    file.relativePath = childRelative;
    file.zipName = childZip;
    file.systemPath = systemPath;
    file.size = platform::FileSize(systemPath);
    files->push_back(file);
  }
  return true;
}

}  // namespace

bool ListPublishFolder(const std::string& root, std::vector<PublishFile>* files, std::string* error) {
  files->clear();
  if (!platform::IsDirectory(root)) {
    *error = "not a folder: " + root;
    return false;
  }
  if (!Walk(root, std::string(), std::string(), 0, files, error)) return false;
  // Comparison is byte by byte, so "Z.txt" sorts before "a.txt".
  std::sort(files->begin(), files->end(),
            [](const PublishFile& a, const PublishFile& b) { return a.relativePath < b.relativePath; });
  return true;
}
