/*
 * Builds freedesktop launcher files. CreateShortcut maps each path with ToNativePath, escapes the
 * values and quotes the Exec target, then writes the text through a FilePlacement that is begun,
 * filled, given permissions and finished, in that order.
 */
#include "platform/shortcut.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/durable_file.h"
#include "platform/files.h"
#include "platform/path.h"

namespace platform {
namespace {

// Line breaks would start a new key; the value's own escapes carry them.
std::string EscapeDesktopValue(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    // Example: "a", newline, "b" becomes the four bytes a, backslash, n, b.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string ShortcutFilePath(const std::string& folder, const std::string& name) {
  return folder + "\\" + name + ".desktop";
}

std::string QuoteDesktopExecArgument(const std::string& utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    // Shell-special characters get a backslash inside the quotes, so a"b becomes "a\"b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  // Second pass: every backslash is doubled, including those just added, so a\b ends up in the
  // file with four backslashes between a and b.
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return EscapeDesktopValue(escaped);
}

bool CreateShortcut(const std::string& folder, const ShortcutInfo& info) {
  if (!IsDirectory(folder)) return false;
  std::string target, workingDirectory, icon, file;
  if (!ToNativePath(info.target, &target) || !ToNativePath(info.workingDirectory, &workingDirectory) ||
      !ToNativePath(ShortcutFilePath(folder, info.name), &file)) {
    return false;
  }
  // The icon is optional: an empty one is not mapped and gets no Icon key.
  if (!info.icon.empty() && !ToNativePath(info.icon, &icon)) return false;

  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  // Only the name is converted from code page 936; the paths are written as ToNativePath returned
  // them.
  text += "Name=" + EscapeDesktopValue(Cp936ToUtf8(info.name)) + "\n";
  text += "Exec=" + QuoteDesktopExecArgument(target) + "\n";
  text += "Path=" + EscapeDesktopValue(workingDirectory) + "\n";
  if (!icon.empty()) text += "Icon=" + EscapeDesktopValue(icon) + "\n";
  text += "Terminal=false\n";

  // Placed whole, so a failure leaves no half shortcut.
  FilePlacement placement;
  if (!placement.BeginNative(file)) return false;
  // A short write returns false without calling SetPermissions or Finish.
  if (std::fwrite(text.data(), 1, text.size(), placement.File()) != text.size()) return false;
  return placement.SetPermissions(0755) && placement.Finish();
}

}  // namespace platform
