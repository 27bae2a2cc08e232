// The launcher's application object: command line, start line, log rotation and the starter run
// that copies the launcher to "VIVadaru.vuv" and starts that copy.
#pragma once

#include <functional>
#include <string>

constexpr char kLauncherVersionText[] = "1.0.0";
constexpr char kLauncherExeName[] = "QMLauncher.exe";
constexpr char kRunningCopyName[] = "VIVadaru.vuv";
constexpr char kRunLogName[] = "Launch.log";
constexpr char kRunLogBackupName[] = "Launch.log.bak";

// Start flags of the command line.
struct LaunchFlags {
  bool runbin = false;
  bool repaire = false;
};
// Parses a command line: each switch is a case-sensitive substring anywhere in it.
LaunchFlags ParseLaunchFlags(const std::string& commandLine);

class CQMLauncherApp {
 public:
  // showMainWindow runs the main window modally in this process (the window process).
  explicit CQMLauncherApp(std::function<void()> showMainWindow) : showMainWindow_(std::move(showMainWindow)) {}
  // Always false: the process exits when it returns.
  bool InitInstance();

 private:
  bool RunStarter();
  std::function<void()> showMainWindow_;
  LaunchFlags flags_;
};
