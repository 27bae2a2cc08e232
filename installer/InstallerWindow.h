// What the installation worker needs of the installer window. The window runs on the
// user-interface thread; every call waits until the window has handled it.
#pragma once

#include <string>

class InstallerWindow {
 public:
  virtual ~InstallerWindow() = default;
  // Switches between the choice view (false) and the installing view (true).
  virtual void SetInstallingMode(bool installing) = 0;
  // The install root as the window shows it (code page 936 system path).
  virtual std::string InstallRoot() = 0;
  // Moves the progress bar (range 0 to 100).
  virtual void SetProgress(int position) = 0;
  // Ends the installer dialog with the cancel result, which ends the program.
  virtual void EndInstaller() = 0;
};
