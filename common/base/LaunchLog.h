// The run log "Launch.log" in the current directory, written by every part of the launcher.
#pragma once

// Appends one line "[dd_hh:mm:ss]: message" (message truncated to 1023 bytes) and echoes the
// message to standard output. The file is opened and closed for every line; a line that cannot
// be written is dropped.
void WriteLaunchLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the echo of every line goes instead of standard output (null: standard output again).
// A console tool that draws its own output (qmupdate) takes the lines here; set it before any
// worker starts. The message is in the system code page, without a line end.
using LaunchLogEcho = void (*)(const char* message);
void SetLaunchLogEcho(LaunchLogEcho echo);
