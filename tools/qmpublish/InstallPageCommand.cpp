// qmpublish install-page DIR --version V --out OUT [--package-size MiB]: the install page of a client.
#include <cstdio>

#include "patch/PatchStepBuilder.h"
#include "platform/codepage.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/PublishOptionsArgs.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// Passed to UsageError and Fail, so messages of this command say "install-page".
const char kName[] = "install-page";
const char kUsage[] =
    "Usage: qmpublish install-page DIR --version V --out OUT [--package-size MiB]\n"
    "\n"
    "Writes the install page of the folder DIR (the game root as the launcher installs it: the\n"
    "game information file and the client folder) into OUT, laid out as the server's\n"
    "InstallVersion folder:\n"
    "\n"
    "  OUT/version                          the version file (V)\n"
    "  OUT/InstallPage_V/page_V_<n>.zip     zip packages of at most --package-size MiB of files\n"
    "                                       each (default 256; a larger file goes alone)\n"
    "  OUT/InstallPage_V/intallinfo_V.ini   their plain description: name, file count, size, MD5\n"
    "\n"
    "When DIR holds GameInfo.ini, it must name the version V.\n";

}  // namespace

// Returns kExitOk after printing the package count. Bad options go through UsageError and a failed
// build through Fail.
int RunInstallPage(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  // Starts from the shared package options; the output option here is --out (not --output), with
  // -o as its short form.
  std::vector<OptionSpec> specs = PublishOptionSpecs();
  specs.push_back({{"--version"}, true});
  specs.push_back({{"-o", "--out"}, true});
  if (!cl.Parse(args, specs, &error)) return UsageError(kName, error);
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() != 1) return UsageError(kName, "expected exactly one folder");
  if (!cl.Has("--version")) return UsageError(kName, "--version is required");
  if (!cl.Has("--out")) return UsageError(kName, "--out OUT is required");
  PublishOptions options;
  // Bad package or LZMA numbers are usage errors, while a bad version goes through Fail.
  if (!ReadPublishOptions(cl, &options, &error)) return UsageError(kName, error);
  std::string version;
  if (!CheckVersionText(cl.Value("--version"), &version, &error)) return Fail(kName, error);
  int packages = 0;
  // Both folders are turned into system paths first. The builder's message comes back in code page
  // 936 and is converted for printing.
  if (!BuildInstallPage(SystemPathOf(cl.Positional()[0]), version, SystemPathOf(cl.Value("--out")), options, &packages,
                        &error)) {
    return Fail(kName, platform::Cp936ToUtf8(error));
  }
  // Prints the version as given on the command line, with the number of packages written.
  std::printf("install page %s: %d packages\n", cl.Value("--version").c_str(), packages);
  return kExitOk;
}

}  // namespace qmpublish
