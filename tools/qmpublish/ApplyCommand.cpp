// qmpublish apply --client DIR --step STEPDIR: proves a step with the launcher's own engine.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "patch/RvPatchUser.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

const char kName[] = "apply";
const char kUsage[] =
    "Usage: qmpublish apply --client DIR --step STEPDIR\n"
    "\n"
    "Applies the patch step in STEPDIR (a folder written by 'qmpublish patch') to the game root\n"
    "DIR in place, with the launcher's own patch engine, and exits with the engine's result\n"
    "code (0 success; 1 DIR names another version; 2 something missing; 3 a file could not be\n"
    "copied; 5 no GameInfo.ini; 7 a package MD5 differs; 8 a package cannot be unpacked; 9 a file\n"
    "cannot be prepared). The engine works in a scratch folder of its own, on a copy of\n"
    "STEPDIR; its run log lines go to standard output.\n";

// The single "patchinfo_*.ini" of a step folder.
bool FindDescription(const fs::path& step, std::string* name, std::string* error) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(step, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("patchinfo_", 0) == 0 && entry.path().extension() == ".ini") {
      if (!name->empty()) {
        *error = "more than one patch description in " + step.string();
        return false;
      }
      *name = file;
    }
  }
  if (ec || name->empty()) *error = "no patch description (patchinfo_*.ini) in " + step.string();
  return !ec && !name->empty();
}

}  // namespace

int RunApply(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  if (!cl.Parse(args, {{{"--client"}, true}, {{"--step"}, true}}, &error)) return UsageError(kName, error);
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!cl.Has("--client") || !cl.Has("--step")) return UsageError(kName, "--client and --step are required");
  std::error_code ec;
  const fs::path client = fs::absolute(cl.Value("--client"), ec);
  const fs::path step = fs::absolute(cl.Value("--step"), ec);
  if (!fs::is_directory(client)) return Fail(kName, "not a folder: " + client.string());
  if (!fs::is_directory(step)) return Fail(kName, "not a folder: " + step.string());
  std::string description;
  if (!FindDescription(step, &description, &error)) return Fail(kName, error);

  // The engine's working folders are relative to the current directory, and it deletes the
  // step folder after a success: it gets a scratch folder and a copy of the step.
  std::string pattern = (fs::temp_directory_path(ec) / "qmpublish-apply-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return Fail(kName, "cannot make a scratch folder in " + pattern);
  const fs::path scratch = pattern;
  fs::create_directories(scratch / "launcher", ec);
  fs::copy(step, scratch / "step", fs::copy_options::recursive, ec);
  if (ec) {
    fs::remove_all(scratch, ec);
    return Fail(kName, "cannot copy " + step.string() + " into " + scratch.string());
  }
  const fs::path previous = fs::current_path(ec);
  fs::current_path(scratch / "launcher", ec);
  int result;
  {
    RvPatchUser engine(0);
    engine.SetClientDir(SystemPathOf(client.string()));
    engine.SetPatchInfo(SystemPathOf(description), SystemPathOf((scratch / "step").string()));
    result = engine.UpdatePatchFile();
  }
  fs::current_path(previous, ec);
  fs::remove_all(scratch, ec);
  std::printf("apply %s: result %d\n", description.c_str(), result);
  return result;
}

}  // namespace qmpublish
