// qmpublish apply --client DIR --step STEPDIR: proves a step with the launcher's own engine.
#include <cstdio>
#include <filesystem>

#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/StepApply.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

const char kName[] = "apply";
// Exit codes 0 to 9 here are the engine's own, listed for users of 'apply'.
const char kUsage[] =
    "Usage: qmpublish apply --client DIR --step STEPDIR\n"
    "\n"
    "Applies the patch step in STEPDIR (a folder written by 'qmpublish patch') to the game root\n"
    "DIR in place, with the launcher's own patch engine, and exits with the engine's result\n"
    "code (0 success; 1 DIR names another version; 2 something missing; 3 a file could not be\n"
    "copied; 5 no GameInfo.ini; 7 a package MD5 differs; 8 a package cannot be unpacked; 9 a file\n"
    "cannot be prepared). The engine works in a scratch folder of its own, on a copy of\n"
    "STEPDIR; its run log lines go to standard output.\n";

}  // namespace

int RunApply(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  // Both options take a value; any other option, or one without its value, ends in a usage error.
  if (!cl.Parse(args, {{{"--client"}, true}, {{"--step"}, true}}, &error)) return UsageError(kName, error);
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!cl.Has("--client") || !cl.Has("--step")) return UsageError(kName, "--client and --step are required");
  const int result = ApplyStepWithEngine(cl.Value("--client"), cl.Value("--step"), &error);
  // A negative result is reported through Fail with the engine's message. Any other value is the
  // engine's result code.
  if (result < 0) return Fail(kName, error);
  std::printf("apply %s: result %d\n", std::filesystem::path(cl.Value("--step")).filename().c_str(), result);
  // The engine's code becomes the exit status, so 1 and 2 here mean the codes in kUsage rather
  // than kExitFailure and kExitUsage.
  return result;
}

}  // namespace qmpublish
