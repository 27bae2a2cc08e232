// Starting the installed launcher from its own folder.
#pragma once

#include <string>

// The launcher's command line: the path and one blank, unquoted
// ("C:\\Program Files\\Gearhollow\\Launcher\\QMLauncher.exe ").
std::string LauncherCommandLine(const std::string& launcherPath);

// Starts the launcher with its folder as the current directory. The platform splits command
// lines at blanks and does not search for the program along them, so a path that holds a blank
// is started in quotes. A failure is not reported.
void StartLauncher(const std::string& launcherPath);
