// A virtual X display (Xvfb) of its own for tests that show real windows and drive them with
// real clicks (xdotool). The display is ready once the constructor returns (Xvfb reports its
// number when it accepts connections) and ends with the object.
//
//   qmtest::VirtualDisplay display;        // 1600x900
//   ASSERT_TRUE(display.ok());
//   setenv("DISPLAY", display.name().c_str(), 1);
#pragma once

#include <sys/types.h>

#include <string>

namespace qmtest {

class VirtualDisplay {
 public:
  // Starts Xvfb on a free display number with one screen of that geometry.
  explicit VirtualDisplay(const std::string& screen = "1600x900x24");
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
