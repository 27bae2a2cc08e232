// Reading a secret (a password) from the controlling terminal without echoing it.
#pragma once

#include <string>

namespace platform {

// Writes the prompt to the terminal and reads one line with echo off. False when the process
// has no terminal.
bool ReadSecretFromTerminal(const std::string& prompt, std::string* secret);

}  // namespace platform
