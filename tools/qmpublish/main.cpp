// qmpublish: the publisher's tool for the files the update server serves.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/qmpublish/Commands.h"

namespace {

// One line per subcommand; see Commands.h for adding one.
const qmpublish::Command kCommands[] = {
    {"filelist", "write the game information file (file list) of a folder", qmpublish::RunFileList},
    {"encipher", "encipher an information file with the launcher's key", qmpublish::RunEncipher},
    {"decipher", "decipher and check an enciphered information file", qmpublish::RunDecipher},
    {"version", "write a version file", qmpublish::RunVersion},
    {"install-page", "write the install page (packages and description) of a client folder", qmpublish::RunInstallPage},
    {"patch", "write one patch step (description and packages) between two client folders", qmpublish::RunPatch},
    {"apply", "apply a patch step to a client folder with the launcher's engine", qmpublish::RunApply},
    {"release", "publish a game release: files, install page, patch step and history", qmpublish::RunRelease},
    {"launcher", "publish a launcher release: files and file list", qmpublish::RunLauncherRelease},
    {"status", "show the releases, install page, patch chain and launcher of a server root", qmpublish::RunStatus},
    {"verify", "check every file and patch step of a server root (and its signatures with --public-key)", qmpublish::RunVerify},
    {"keygen", "make a signing key pair (minisign's format)", qmpublish::RunKeygen},
    {"sign", "sign every area of a server root (manifests and minisign signatures)", qmpublish::RunSign},
};

// %-13s pads each name to 13 columns. The longest name, "install-page", has 12 characters, so the
// summaries line up.
void PrintUsage(FILE* out) {
  std::fputs("Usage: qmpublish COMMAND [ARGS...]\n\nCommands:\n", out);
  for (const qmpublish::Command& c : kCommands) std::fprintf(out, "  %-13s %s\n", c.name, c.summary);
  std::fputs("\nRun 'qmpublish COMMAND --help' for a command's arguments.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  // With no command, the usage goes to stderr with the usage status. An explicit request for help
  // goes to stdout and succeeds.
  if (argc < 2) {
    PrintUsage(stderr);
    return qmpublish::kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintUsage(stdout);
    return qmpublish::kExitOk;
  }
  for (const qmpublish::Command& c : kCommands) {
    // The table is searched in order. The command gets only the arguments after its name, from
    // argv[2] on.
    if (name == c.name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  // An unknown name prints the message and then the full usage, both on stderr.
  std::fprintf(stderr, "qmpublish: unknown command '%s'\n\n", name.c_str());
  PrintUsage(stderr);
  return qmpublish::kExitUsage;
}
