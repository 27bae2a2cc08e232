// Special folders, the current directory and the program's own path.
#pragma once

#include <string>

namespace platform {

// OS paths (UTF-8) unless said otherwise.
std::string HomeFolder();
// Temporary folder in system form (code page 936) with a trailing separator: $TMPDIR or "/tmp/".
std::string TempFolder();
// The XDG desktop folder (system form, no trailing separator).
std::string DesktopFolder();
// Roaming application data: $XDG_CONFIG_HOME or ~/.config (system form, no trailing separator).
std::string AppDataFolder();
// Current directory in system form.
std::string CurrentDirectory();
// Full path of the running program's executable file, system form.
std::string OwnExecutablePath();

}  // namespace platform
