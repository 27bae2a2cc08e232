/*
 * Builds the launcher's command line and starts it with the launcher's folder (the path before its
 * last separator, or an empty folder when there is none) as current directory.
 */
#include "installer/LauncherStart.h"

#include "common/base/FileHelpers.h"
#include "platform/process.h"

std::string LauncherCommandLine(const std::string& launcherPath) {
  return launcherPath + " ";
}

void StartLauncher(const std::string& launcherPath) {
  const size_t separator = LastPathSeparator(launcherPath);
  const std::string folder = separator == std::string::npos ? std::string() : launcherPath.substr(0, separator);
  std::string commandLine = LauncherCommandLine(launcherPath);
  // The unquoted line is replaced whole, so a path with a blank is quoted and keeps the trailing
  // blank.
  if (launcherPath.find(' ') != std::string::npos) commandLine = "\"" + launcherPath + "\" ";
  platform::StartProcess(commandLine, folder);
}
