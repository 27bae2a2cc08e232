/*
 * Shared helpers for the qmpublish subcommands: error and usage messages with their exit codes, a
 * warning when the delta tool is missing, a stderr progress line, and whole-file reads and writes.
 * Every file access first turns the UTF-8 path into code page 936 through SystemPathOf.
 * CheckVersionText screens a version one byte at a time, so it only lets through printable ASCII
 * with no separators.
 */
#include "tools/qmpublish/ToolSupport.h"

#include <cstdio>
#include <cstring>

#include "patch/RvPatcher_xdelta.h"
#include "platform/codepage.h"
#include "platform/durable_file.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "tools/qmpublish/Commands.h"

namespace qmpublish {

int Fail(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "qmpublish %s: error: %s\n", command.c_str(), message.c_str());
  return kExitFailure;
}

int UsageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "qmpublish %s: %s\nRun 'qmpublish %s --help' for usage.\n", command.c_str(), message.c_str(),
               command.c_str());
  return kExitUsage;
}

void WarnWhenDeltaToolMissing(const std::string& command) {
  if (!RvPatcher_xdelta::FindTool().empty()) return;
  std::fprintf(stderr, "qmpublish %s: warning: %s; changed files ship whole\n", command.c_str(),
               RvPatcher_xdelta::MissingToolText().c_str());
}

// The line gets stderr when stderr is a terminal or the work is long, and a null stream otherwise.
// For example, a redirected log with short work gets nullptr, so no progress is written.
console::ProgressLine StderrProgressLine(bool longWork) {
  const bool terminal = platform::IsTerminal(stderr);
  return console::ProgressLine(terminal || longWork ? stderr : nullptr, terminal, platform::TerminalColumns(stderr));
}

std::string SystemPathOf(const std::string& osPath) {
  return platform::Utf8ToCp936(osPath);
}

// The regular-file check comes first, so a folder or a missing path gives "not a file" and not an
// open error. *bytes is cleared only once the open has succeeded, so a failed open leaves the
// caller's buffer as it was.
bool ReadWholeFile(const std::string& osPath, std::string* bytes, std::string* error) {
  if (!platform::IsRegularFile(SystemPathOf(osPath))) {
    *error = "cannot read " + osPath + ": not a file";
    return false;
  }
  platform::FileHandle f = platform::OpenFile(SystemPathOf(osPath), "rb");
  if (!f) {
    *error = "cannot open " + osPath + ": " + std::strerror(platform::LastError());
    return false;
  }
  bytes->clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) bytes->append(chunk, n);
  const bool ok = !std::ferror(f.get());
  if (!ok) *error = "cannot read " + osPath;
  return ok;
}

// FilePlacement handles the file between Begin and Finish. Because of &&, Finish is called only
// when fwrite wrote every byte, so a short write is reported and the file is never finished.
bool WriteNewFile(const std::string& osPath, const std::string& bytes, std::string* error) {
  platform::FilePlacement file;
  if (!file.Begin(SystemPathOf(osPath))) {
    *error = "cannot create " + osPath + ": " + std::strerror(platform::LastError());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file.File()) == bytes.size() && file.Finish();
  if (!ok) *error = "cannot write " + osPath + " (disk full?)";
  return ok;
}

// The bytes are checked in order: control characters, blank and DEL, then anything at or above
// 0x80, then the listed separators. For example, "1.2_3" passes the first checks and is refused at
// '_'.
bool CheckVersionText(const std::string& utf8Version, std::string* cp936Version, std::string* error) {
  if (utf8Version.empty()) {
    *error = "the version is empty";
    return false;
  }
  for (unsigned char c : utf8Version) {
    if (c < 0x20 || c == ' ' || c == 0x7F) {
      *error = "the version '" + utf8Version + "' contains a blank or a control character";
      return false;
    }
    if (c >= 0x80) {
      *error = "the version '" + utf8Version +
               "' is not printable ASCII: it goes into server paths and patch step names, where other "
               "characters change between the publisher and the players";
      return false;
    }
    // Separators of the launcher's readers ('#', ','), of server paths ('/', '\\', '%', '?') and of
    // the patch step folders "AutoPatch_<from>_<to>" ('_'), and characters Windows refuses in names.
    if (std::strchr("#,\\/_%?*:;=[]<>|\"'", static_cast<char>(c))) {
      *error = "the version '" + utf8Version + "' contains '" + std::string(1, static_cast<char>(c)) +
               "': a version holds letters, digits and . - + ~ only";
      return false;
    }
  }
  *cp936Version = utf8Version;  // ASCII reads the same in code page 936
  return true;
}

}  // namespace qmpublish
