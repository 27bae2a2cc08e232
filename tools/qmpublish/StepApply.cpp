/*
 * Applies one patch step to a client folder with the launcher's patch engine. ApplyStepWithEngine
 * resolves both paths to absolute ones and finds the step's single patchinfo_*.ini. It copies the
 * step into a fresh scratch folder and switches the working directory to an empty scratch/launcher
 * while the engine runs. Afterwards it restores the working directory and removes the scratch
 * folder. Setup failures return -1 with a message; otherwise the result is UpdatePatchFile's
 * return value.
 */
#include "tools/qmpublish/StepApply.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "patch/RvPatchUser.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

// The single "patchinfo_*.ini" of a step folder.
bool FindDescription(const fs::path& step, std::string* name, std::string* error) {
  // Only file names starting with "patchinfo_" and ending in ".ini" count. A second match fails at
  // once; no match, or a listing error, also fails with one message.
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

int ApplyStepWithEngine(const std::string& clientDir, const std::string& stepDir, std::string* error) {
  std::error_code ec;
  // Paths are made absolute before the working directory changes below, since relative ones would
  // otherwise resolve inside the scratch folder.
  const fs::path client = fs::absolute(clientDir, ec);
  const fs::path step = fs::absolute(stepDir, ec);
  if (!fs::is_directory(client)) {
    *error = "not a folder: " + client.string();
    return -1;
  }
  if (!fs::is_directory(step)) {
    *error = "not a folder: " + step.string();
    return -1;
  }
  std::string description;
  if (!FindDescription(step, &description, error)) return -1;
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
  std::string pattern = (fs::temp_directory_path(ec) / "qmpublish-apply-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    *error = "cannot make a scratch folder in " + pattern;
    return -1;
  }
  const fs::path scratch = pattern;
  fs::create_directories(scratch / "launcher", ec);
  // The engine is handed this copy, not stepDir. A failed copy removes the scratch folder before
  // returning.
  fs::copy(step, scratch / "step", fs::copy_options::recursive, ec);
  if (ec) {
    fs::remove_all(scratch, ec);
    *error = "cannot copy " + step.string() + " into " + scratch.string();
    return -1;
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
  // The previous working directory is restored before the scratch folder is deleted, so the
  // process is never left inside a removed folder.
  fs::current_path(previous, ec);
  fs::remove_all(scratch, ec);
  return result;
}

}  // namespace qmpublish
