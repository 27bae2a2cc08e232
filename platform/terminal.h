// Whether an output stream is a terminal, and how wide it is: the console tools draw a live
// progress line only on a terminal and write plain lines into files and pipes.
#pragma once

#include <cstdio>

namespace platform {

bool IsTerminal(FILE* stream);
// The terminal's width in columns; 80 when it cannot be told.
int TerminalColumns(FILE* stream);

}  // namespace platform
