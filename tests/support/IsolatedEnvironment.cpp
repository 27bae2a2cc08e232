/*
 * Creates a private folder under the caller's TMPDIR (or /tmp when unset), points HOME, the XDG
 * folders and TMPDIR into it for the rest of the process, and deletes the whole tree on
 * destruction. When the folder cannot be made, no variable changes and the destructor does
 * nothing.
 */
#include "support/IsolatedEnvironment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace qmtest {

IsolatedEnvironment::IsolatedEnvironment() {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/qmtest-XXXXXX";
  if (!::mkdtemp(pattern.data())) return;
  m_root = pattern;
  for (const char* sub : {"/home", "/home/.config", "/tmp", "/runtime"})
    std::filesystem::create_directories(m_root + sub);
  std::filesystem::permissions(m_root + "/runtime", std::filesystem::perms::owner_all);
  ::setenv("HOME", (m_root + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (m_root + "/home/.config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (m_root + "/runtime").c_str(), 1);
  ::setenv("XDG_DESKTOP_DIR", (m_root + "/home/Desktop").c_str(), 1);
  ::setenv("TMPDIR", (m_root + "/tmp").c_str(), 1);
}

IsolatedEnvironment::~IsolatedEnvironment() {
  if (m_root.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
}

}  // namespace qmtest
