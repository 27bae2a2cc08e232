// A virtual X display (Xvfb) for tests that drive a window with real clicks (xdotool).
#pragma once

#include <sys/types.h>

#include <string>

namespace qmtest {

class VirtualDisplay {
 public:
  VirtualDisplay();  // starts Xvfb on a free display number
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"

  // Runs "xdotool ARGS" on this display; returns its standard output, false on failure.
  bool XdoTool(const std::string& args, std::string* output = nullptr) const;
  // Waits for a visible window whose title matches the pattern (looking at least once); its id,
  // or "" on time-out.
  std::string WaitForWindow(const std::string& titlePattern, int timeoutMs) const;
  // A left click at a point of the window's client area.
  bool Click(const std::string& window, int x, int y) const;

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// True when the programs the display needs (Xvfb, xdotool) are installed.
bool VirtualDisplayAvailable();

}  // namespace qmtest
