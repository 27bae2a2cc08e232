// Finding a helper program the system runs (the delta tool) on the machine it runs on, rather
// than where it was on the machine that built it.
#pragma once

#include <string>

namespace platform {

// The full path (system form) of the program named name: a file of that name beside the running
// program's executable comes first (it may lack the execute bit, which starting it adds, as for
// files unpacked from zip packages), then an executable file of that name in a folder of PATH.
// Empty when neither exists.
std::string FindProgram(const std::string& name);

}  // namespace platform
