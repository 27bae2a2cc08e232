// Shortcuts to programs, as freedesktop launcher files: "<folder>/<name>.desktop" with Exec,
// Path, Name and Icon, made executable.
#pragma once

#include <string>

namespace platform {

struct ShortcutInfo {
  std::string target;            // the program the shortcut starts (system path)
  std::string workingDirectory;  // its current directory (system path)
  std::string name;              // the shortcut's name, also its file name (code page 936)
  std::string icon;              // an icon file (system path); empty: none
};

// The file a shortcut of this name in this folder is stored in (system path).
std::string ShortcutFilePath(const std::string& folder, const std::string& name);

// Writes the shortcut into the folder, replacing one of the same name. The file appears whole or
// not at all; false when the folder is missing or not writable or a path cannot be mapped.
bool CreateShortcut(const std::string& folder, const ShortcutInfo& info);

// A text quoted for the Exec key of a launcher file: in double quotes, with '"', '`', '$' and
// '\\' escaped by a backslash, then every backslash doubled for the value's own escaping.
std::string QuoteDesktopExecArgument(const std::string& utf8);

}  // namespace platform
