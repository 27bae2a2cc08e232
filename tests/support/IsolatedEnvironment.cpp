#include "support/IsolatedEnvironment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace qmtest {

IsolatedEnvironment::IsolatedEnvironment() {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/qmtest-XXXXXX";
  if (!::mkdtemp(pattern.data())) return;
  root_ = pattern;
  for (const char* sub : {"/home", "/home/.config", "/tmp", "/runtime"}) std::filesystem::create_directories(root_ + sub);
  std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);
  ::setenv("HOME", (root_ + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ + "/home/.config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
  ::setenv("XDG_DESKTOP_DIR", (root_ + "/home/Desktop").c_str(), 1);
  ::setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
}

IsolatedEnvironment::~IsolatedEnvironment() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

}  // namespace qmtest
