// qmupdate's exit status: 0 for every success result of a procedure, one status per kind of
// failure, and the table that --help and the README show.
#pragma once

#include <string>

namespace qmupdate {

enum class Command { kSelfPatch, kInstall, kPatch, kRepair };

constexpr int kStatusOk = 0;
constexpr int kStatusUnexpected = 1;     // a result code this table does not know
constexpr int kStatusDownload = 3;       // no server base delivered a file
constexpr int kStatusServerFiles = 4;    // the published files are unreadable or do not fit together
constexpr int kStatusNotInstalled = 5;   // nothing installed here, or a client the patches cannot reach
constexpr int kStatusLocalFiles = 6;     // a folder or file here could not be made or replaced
constexpr int kStatusApply = 7;          // the patch engine could not apply or unpack
constexpr int kStatusGameRunning = 8;    // the game runs and was not closed
constexpr int kStatusFolderBusy = 90;    // another run holds the launcher folder or the game root
constexpr int kStatusUsage = 64;         // the command line was wrong
constexpr int kStatusNotStarted = 65;    // another procedure still runs
constexpr int kStatusInterrupted = 130;  // Ctrl-C, or the procedure was cancelled

struct Outcome {
  bool success = false;
  int status = kStatusUnexpected;
  std::string meaning;  // what the result says, in words
};

// The outcome of a procedure's result code.
Outcome OutcomeOf(Command command, int result);

// The table of statuses for --help: status, meaning, the results that give it, what to do.
std::string ExitStatusTable();

}  // namespace qmupdate
