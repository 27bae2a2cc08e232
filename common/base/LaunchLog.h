// The run log "Launch.log" in the current directory, written by every part of the launcher.
#pragma once

// Appends one line "[dd_hh:mm:ss]: message" (message truncated to 1023 bytes) and echoes the
// message to standard output. The file is opened and closed for every line; a line that cannot
// be written is dropped.
void WriteLaunchLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
