// Finding a running program by its executable file name.
#pragma once

#include <string>

#include "platform/process.h"

// The first process whose executable file name equals exeName exactly, or 0 when none runs;
// with insideFolder (a system path) only one whose executable lies below that folder.
platform::ProcessId OpenProcessByName(const std::string& exeName, const std::string& insideFolder = "");
