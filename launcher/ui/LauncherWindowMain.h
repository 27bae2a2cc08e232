// The window process's user interface: the Qt application, the launcher's message box for the
// procedures' questions, and the main window shown until it closes.
#pragma once

// Runs the main window in this process and ends the process when the window closes, whatever
// procedure is still running.
[[noreturn]] void RunLauncherWindow(int argc, char** argv);
