/*
 * Resolves a bare program name by checking the running executable's folder, then each PATH folder
 * in order, and returns the first hit in system form.
 */
#include "platform/program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/path.h"

namespace platform {
namespace {

// Only regular files count; a directory or a dangling symlink of that name is passed over.
bool IsFile(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& native) {
  size_t slash = native.rfind('/');
  return slash == std::string::npos ? std::string() : native.substr(0, slash);
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const std::string program = Cp936ToUtf8(name);
  // Names with a slash are refused, so relative or absolute paths are never resolved here.
  if (program.empty() || program.find('/') != std::string::npos) return std::string();

  const std::string own = NativePath(OwnExecutablePath());
  if (!own.empty()) {
    std::string beside = FolderOf(own) + "/" + program;
    // Beside the executable, the execute bit is not checked.
    if (IsFile(beside)) return SystemPath(beside);
  }

  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "";
  size_t start = 0;
  while (start < folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry would mean the current directory; the lookup never looks there.
    if (end > start) {
      std::string candidate = folders.substr(start, end - start) + "/" + program;
      // In a PATH folder, the file must also be executable by this process.
      if (IsFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return SystemPath(candidate);
    }
    start = end + 1;
  }
  return std::string();
}

}  // namespace platform
