/*
 * Fills the platform shortcut record from the target; the working directory is the target's path
 * up to and including its last separator, or "." when it has none.
 */
#include "installer/Shortcut.h"

#include "common/base/FileHelpers.h"
#include "platform/shortcut.h"

void CreateShortcut(const std::string& target, const std::string& folder, const std::string& name) {
  platform::ShortcutInfo info;
  info.target = target;
  const size_t separator = LastPathSeparator(target);
  info.workingDirectory = separator == std::string::npos ? std::string(".") : target.substr(0, separator + 1);
  info.name = name;
  info.icon = target;
  platform::CreateShortcut(folder, info);
}
