/*
 * Finds the user's home, temporary, desktop and configuration folders and the program's own path
 * from environment variables, the password database, the XDG user-dirs file and /proc. A set,
 * non-empty environment value wins, and each lookup falls back to a fixed default. Apart from
 * HomeFolder, the found paths are converted from UTF-8 to code page 936 before they are returned.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/file_handle.h"
#include "platform/path.h"

namespace platform {
namespace {

// An unset variable and an empty one both give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

// A lone "/" is kept so the root stays a path: "/tmp//" gives "/tmp", and "/" stays "/".
std::string TrimTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string HomeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return TrimTrailingSlash(h);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return TrimTrailingSlash(pw->pw_dir);
  return "/";
}

std::string TempFolder() {
  std::string t = TrimTrailingSlash(EnvOr("TMPDIR", "/tmp"));
  // t is never empty here, because EnvOr gives a non-empty value and trimming keeps one character;
  // "/" already ends in a separator and is not doubled.
  if (t.back() != '/') t += '/';
  return Utf8ToCp936(t);
}

std::string DesktopFolder() {
  std::string desktop = EnvOr("XDG_DESKTOP_DIR", "");
  if (desktop.empty()) {
    // user-dirs.dirs holds XDG_DESKTOP_DIR="$HOME/Desktop" when the desktop names it.
    std::string config = TrimTrailingSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config"));
    if (FileHandle f{std::fopen((config + "/user-dirs.dirs").c_str(), "r")}) {
      char line[1024];
      while (std::fgets(line, sizeof line, f.get())) {
        if (std::strncmp(line, "XDG_DESKTOP_DIR=\"", 17) != 0) continue;
        std::string value(line + 17);
        size_t q = value.find('"');
        if (q != std::string::npos) value.resize(q);
        // The last matching line wins, and the value ends at its closing quote: "$HOME/Desk" with
        // HOME=/home/a gives "/home/a/Desk".
        if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
        desktop = value;
      }
    }
  }
  if (desktop.empty()) desktop = HomeFolder() + "/Desktop";
  return Utf8ToCp936(TrimTrailingSlash(desktop));
}

std::string AppDataFolder() {
  return Utf8ToCp936(TrimTrailingSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config")));
}

std::string CurrentDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return ".";
  return Utf8ToCp936(buf);
}

std::string OwnExecutablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return Utf8ToCp936(buf);
}

}  // namespace platform
