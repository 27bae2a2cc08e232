// Processes: start from a command line, find by executable name, terminate, wait, run hidden.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

using ProcessId = int;

// Splits a command line into arguments the way the system's command-line parser does:
// blanks separate, double quotes group, 2n backslashes before a quote give n and a quote toggle.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts the program named by the first argument of the command line (code page 936), with
// workingDirectory as its current directory (empty: this process's). A program named without a
// folder is looked up in the working directory first, then in PATH. A Windows program image
// ("MZ") runs through wine when it is on PATH; a program file without execute permission gets
// the owner's execute bit first. Returns false when the program cannot be started.
bool StartProcess(const std::string& commandLine, const std::string& workingDirectory, ProcessId* pid = nullptr);

// Processes whose executable's file name equals exeName exactly (code page 936, case-sensitive).
// With insideFolder (a system path), only those whose executable lies somewhere below that
// folder, links resolved on both sides.
std::vector<ProcessId> FindProcessesByExeName(const std::string& exeName, const std::string& insideFolder = "");
bool ProcessIsRunning(ProcessId pid);
bool TerminateProcess(ProcessId pid);
// Waits up to timeoutMs (negative: forever). Returns true when the process has ended; its exit
// code is reported for a child of this process (otherwise 0).
bool WaitProcess(ProcessId pid, int timeoutMs, int* exitCode = nullptr);

// Runs a command line without a window and waits for it, capturing standard output and error.
bool RunHidden(const std::string& commandLine, const std::string& workingDirectory, std::string* output, int* exitCode);

// The process's own command line, as the program's main recorded it (arguments joined by blanks,
// quoted where they contain blanks).
void RecordCommandLine(int argc, char** argv);
std::string OwnCommandLine();

}  // namespace platform
