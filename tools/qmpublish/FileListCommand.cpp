// qmpublish filelist DIR --version V -o FILE [--encipher]: the game information file of a folder.
#include <cstdio>
#include <filesystem>

#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/GameInfoText.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// Passed to UsageError and Fail, so messages of this command say "filelist".
const char kName[] = "filelist";
const char kUsage[] =
    "Usage: qmpublish filelist DIR --version V -o FILE [--encipher]\n"
    "\n"
    "Writes the game information file of the folder DIR: section [Version] with Version=V and\n"
    "section [FileList] with FileCount=N and File0 ... File<N-1>, one per file below DIR, sorted\n"
    "by path:\n"
    "\n"
    "  File<i>=<path>,<MD5>,<CRC-32>,<size>,0\n"
    "\n"
    "<path> is relative to DIR with \"\\\" separators and written in code page 936; <MD5> is 32\n"
    "and <CRC-32> 8 upper-case hexadecimal digits (the CRC-32 least significant byte first);\n"
    "<size> is the size in bytes. Lines end with CR LF.\n"
    "\n"
    "Options:\n"
    "  --version V     the version the list describes (no blanks, '#', ',', '\\' or '/')\n"
    "  -o, --output F  the file to write; it must not lie inside DIR\n"
    "  --encipher      write the enciphered form the launcher ships (see 'qmpublish encipher')\n"
    "\n"
    "File names must be writable in code page 936 and must not hold '#' or ',' (the launcher's\n"
    "reader takes them as a comment and a field separator); files must be smaller than 2 GiB.\n";

// Makes a path absolute without touching the file system. A relative path is joined onto the
// current directory (converted from code page 936 to UTF-8), then "." and ".." parts are resolved
// textually, so "out/./a/../list.ini" becomes "<cwd>/out/list.ini". Links are not followed.
std::filesystem::path AbsoluteNormal(const std::string& osPath) {
  std::filesystem::path p(osPath);
  if (p.is_relative()) p = std::filesystem::path(platform::Cp936ToUtf8(platform::CurrentDirectory())) / p;
  return p.lexically_normal();
}

// Inside means the path from folder to file is neither empty nor starts with "..". With folder
// "game", the file "game/list.ini" gives "list.ini" (inside) and "list.ini" gives "../list.ini"
// (outside). The folder itself gives "." and counts as inside; different roots give an empty path
// and count as outside.
bool IsInside(const std::string& file, const std::string& folder) {
  const std::filesystem::path relative = AbsoluteNormal(file).lexically_relative(AbsoluteNormal(folder));
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

int RunFileList(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  // --encipher is a flag that takes no value.
  if (!cl.Parse(args, {{{"--version"}, true}, {{"-o", "--output"}, true}, {{"--encipher"}, false}}, &error)) {
    return UsageError(kName, error);
  }
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() != 1) return UsageError(kName, "expected exactly one folder");
  if (!cl.Has("--version")) return UsageError(kName, "--version is required");
  if (!cl.Has("--output")) return UsageError(kName, "-o FILE is required");
  const std::string folder = cl.Positional()[0];
  const std::string output = cl.Value("--output");
  std::string version;
  // The checked text goes into version, and that is what the file records.
  if (!CheckVersionText(cl.Value("--version"), &version, &error)) return Fail(kName, error);
  // Checked before the walk, so a list is never written among the files it describes, where a
  // later run would list it too.
  if (IsInside(output, folder)) return Fail(kName, "the output file " + output + " lies inside " + folder);

  std::string text;
  // An empty skip path means every file is listed.
  if (!BuildGameInfoText(folder, version, std::string(), &text, &error)) return Fail(kName, error);

  if (cl.Has("--encipher")) {
    std::string enciphered;
    if (!EncipherGameInfo(text, &enciphered, &error)) return Fail(kName, error);
    // The swap makes text the enciphered form, so one write covers both cases.
    text.swap(enciphered);
  }
  if (!WriteNewFile(output, text, &error)) return Fail(kName, error);
  return kExitOk;
}

}  // namespace qmpublish
