#include "installer/InstallRoot.h"

std::string JoinInstallRoot(const std::string& pickedFolder) {
  std::string joined = pickedFolder;
  if (joined.empty() || joined.back() != '/') joined += "\\";
  joined += kInstallFolderName;
  // Collapse every run of backslashes into one, as the drive root "D:\\" needs.
  std::string collapsed;
  collapsed.reserve(joined.size());
  bool afterSeparator = false;
  for (size_t i = 0; i < joined.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(joined[i]);
    if (c > 0x80 && c != 0xFF && i + 1 < joined.size()) {
      // A two-byte character: its trail byte may be 0x5C and is no separator.
      collapsed += joined[i];
      collapsed += joined[++i];
      afterSeparator = false;
      continue;
    }
    if (c == '\\' && afterSeparator) continue;
    afterSeparator = c == '\\';
    collapsed += joined[i];
  }
  return collapsed;
}
