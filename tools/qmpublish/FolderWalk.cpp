/*
 * Collects every regular file below a root folder, with the relative name the launcher uses and
 * the path the system opens. WalkFolder trims the root and checks that it is a folder; Walk then
 * descends depth-first, joining names with "\\" and stopping at the first entry that cannot be
 * published. The list is sorted only after the whole walk, so the system's listing order does not
 * matter. On failure, files may still hold what was found before the error.
 */
#include "tools/qmpublish/FolderWalk.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// Depth 0 is the root, so a folder 64 levels down is still listed and the next level fails.
constexpr int kMaxDepth = 64;

bool Walk(const std::string& rootSystem, const std::string& relative, int depth, std::vector<WalkedFile>* files,
          std::string* error) {
  const std::string folder = relative.empty() ? rootSystem : rootSystem + "\\" + relative;
  if (depth > kMaxDepth) {
    *error = "folders nested too deeply (a link loop?) at " + platform::Cp936ToUtf8(folder);
    return false;
  }
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDir(folder, &entries)) {
    *error = "cannot list " + platform::Cp936ToUtf8(folder);
    return false;
  }
  for (const platform::DirEntry& entry : entries) {
    const std::string childRelative = relative.empty() ? entry.name : relative + "\\" + entry.name;
    const std::string childSystem = rootSystem + "\\" + childRelative;
    const std::string utf8Name = platform::Cp936ToUtf8(entry.name);
    // Checked on the UTF-8 form because in code page 936 the second byte of a double-byte
    // character may be 0x5C, the byte of "\\".
    if (utf8Name.find('\\') != std::string::npos) {
      *error = "the name " + utf8Name + " holds a backslash, which the launcher reads as a folder separator";
      return false;
    }
    // A name with characters outside code page 936 comes back altered and no longer exists.
    if (!platform::PathExists(childSystem)) {
      *error = "the name of " + platform::Cp936ToUtf8(childRelative) + " cannot be written in code page 936";
      return false;
    }
    if (entry.isDirectory) {
      if (!Walk(rootSystem, childRelative, depth + 1, files, error)) return false;
    } else if (platform::IsRegularFile(childSystem)) {
      files->push_back({childRelative, childSystem});
    } else {
      *error = platform::Cp936ToUtf8(childRelative) + " is neither a file nor a folder";
      return false;
    }
  }
  return true;
}

}  // namespace

bool WalkFolder(const std::string& root, std::vector<WalkedFile>* files, std::string* error) {
  files->clear();
  // Only trailing "/" characters are trimmed afterwards, and a lone "/" is kept, so "game//"
  // becomes "game".
  std::string rootSystem = SystemPathOf(root);
  while (rootSystem.size() > 1 && rootSystem.back() == '/') rootSystem.pop_back();
  if (!platform::IsDirectory(rootSystem)) {
    *error = root + " is not a folder";
    return false;
  }
  if (!Walk(rootSystem, "", 0, files, error)) return false;
  // std::string compares bytes as unsigned values, so "Data2" (0x32) sorts before "Data\\x"
  // (0x5C).
  std::sort(files->begin(), files->end(),
            [](const WalkedFile& a, const WalkedFile& b) { return a.relativePath < b.relativePath; });
  return true;
}

}  // namespace qmpublish
