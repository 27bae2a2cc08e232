// The installer's shortcuts to the launcher.
#pragma once

#include <string>

// Makes the shortcut "<folder>\\<name>" to the target, with the target's folder as working
// directory and the target as icon (a Windows shortcut shows its program's icon). A failure
// leaves no shortcut and is not reported.
void CreateShortcut(const std::string& target, const std::string& folder, const std::string& name);
