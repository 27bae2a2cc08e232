// Helpers every subcommand uses: messages, whole-file reading and writing by OS path, and the
// checks a published text must pass to be read back unchanged by the launcher.
#pragma once

#include <string>

#include "tools/console/ProgressLine.h"

namespace qmpublish {

// "qmpublish <command>: error: <message>" on stderr; returns kExitFailure.
int Fail(const std::string& command, const std::string& message);
// "qmpublish <command>: <message>\nRun 'qmpublish <command> --help' for usage." on stderr; kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// Warns on stderr, once per command, when the delta tool xdelta3 is missing: changed files then
// ship whole, which makes the patch step larger but still correct.
void WarnWhenDeltaToolMissing(const std::string& command);

// A progress line on stderr: redrawn in place on a terminal; plain lines otherwise, only for long
// work (a log gains nothing from the progress of a few seconds).
console::ProgressLine StderrProgressLine(bool longWork);

// Paths given to the tool are OS paths (UTF-8); the system's functions take code page 936.
std::string SystemPathOf(const std::string& osPath);

bool ReadWholeFile(const std::string& osPath, std::string* bytes, std::string* error);
// Writes the file anew (creating it or replacing its content).
bool WriteNewFile(const std::string& osPath, const std::string& bytes, std::string* error);

// A version text goes into server paths and is compared byte for byte; the version file reader
// removes blanks and the INI readers trim them, so a version must have none. The result is the
// version in code page 936; false with a message when the version cannot be published as given.
bool CheckVersionText(const std::string& utf8Version, std::string* cp936Version, std::string* error);

}  // namespace qmpublish
