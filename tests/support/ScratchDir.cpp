/*
 * Makes a unique folder under TMPDIR for each ScratchDir and removes it with all its contents on
 * destruction; ChangeDir switches the working folder for a scope; the free functions write, read
 * and test files and find the build and source folders from QM_BIN_DIR and QM_SOURCE_DIR or their
 * build-time defaults.
 */
#include "support/ScratchDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace qmtest {

ScratchDir::ScratchDir() {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/scratch-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  m_path = made ? made : pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Read-only entries are writable again before removal.
  for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Without owner permissions remove_all could not delete what lies inside a folder that has
    // lost its write permission; errors end the walk and are ignored.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(m_path, ec);
}

// The previous folder is taken in the initialiser, before the change, so the destructor can go
// back to it.
ChangeDir::ChangeDir(const std::string& path) : m_previous(fs::current_path().string()) {
  fs::current_path(path);
}
ChangeDir::~ChangeDir() {
  fs::current_path(m_previous);
}

void WriteFile(const std::string& osPath, const std::string& bytes) {
  fs::create_directories(fs::path(osPath).parent_path());
  std::ofstream out(osPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& osPath) {
  std::ifstream in(osPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& osPath) {
  return fs::exists(osPath);
}

std::string BinDir() {
  const char* d = std::getenv("QM_BIN_DIR");
  return d ? d : QM_TEST_BIN_DIR;
}

std::string SourceDir() {
  const char* d = std::getenv("QM_SOURCE_DIR");
  return d ? d : QM_TEST_SOURCE_DIR;
}

}  // namespace qmtest
