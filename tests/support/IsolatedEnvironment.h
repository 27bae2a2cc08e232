// Gives a test process a home, configuration, runtime and temporary folder of its own, so that the
// registry store, the temporary cache file and desktop shortcuts never touch the real ones.
#pragma once

#include <string>

namespace qmtest {

class IsolatedEnvironment {
 public:
  IsolatedEnvironment();   // sets HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, XDG_DESKTOP_DIR, TMPDIR
  ~IsolatedEnvironment();  // removes the folders
  IsolatedEnvironment(const IsolatedEnvironment&) = delete;
  IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

 private:
  std::string m_root;
};

}  // namespace qmtest
