// Applies a patch step to a game root with the launcher's own engine, in a scratch folder of its
// own and on a copy of the step (the engine works relative to the current directory and deletes
// the step folder after a success).
#pragma once

#include <string>

namespace qmpublish {

// The engine's result code (0 success), or -1 with a message when the step cannot be tried.
int ApplyStepWithEngine(const std::string& clientDir, const std::string& stepDir, std::string* error);

}  // namespace qmpublish
