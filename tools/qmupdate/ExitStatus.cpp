/*
 * Maps a procedure's result code to the process exit status and its meaning, and builds the --help
 * status table from the same rows. Each procedure has its own table of result codes. OutcomeOf
 * picks the table for the command, and Find looks the code up, checking the folder-busy result
 * first. ExitStatusTable walks the status kinds and lists, for each one, the result codes in the
 * three tables that lead to it, so the help text always matches the tables.
 */
#include "tools/qmupdate/ExitStatus.h"

#include <cstdio>

#include "common/notifications/ProcedureResults.h"

namespace qmupdate {
namespace {

// The meaning the table shows for the folder-busy status; Find returns the same words for
// kResultFolderBusy.
const char kFolderBusyMeaning[] = "another run (a launcher or qmupdate) is updating this launcher folder or game root";

// One result code of a procedure, the exit status it gives and its meaning. A code is unique only
// within its own table: 2 means a cancel for patch but a download failure for install.
struct Row {
  int result;
  int status;
  const char* meaning;
};

// The repair run of the self-patch and of the game repair.
const Row kRepairRows[] = {
    {2, kStatusInterrupted, "cancelled"},
    {6, kStatusDownload, "no server base delivered the version file"},
    {7, kStatusServerFiles, "the version file is unreadable"},
    {8, kStatusDownload, "no server base delivered the file list"},
    {9, kStatusServerFiles, "the published file list is unreadable"},
    {10, kStatusLocalFiles, "the download folder cannot be created"},
    {11, kStatusDownload, "a file could not be downloaded with the right MD5 in three attempts"},
    {12, kStatusLocalFiles, "a downloaded file could not be copied into place"},
    {13, kStatusLocalFiles, "the new file list could not be copied into place"},
    {14, kStatusOk, "nothing needed replacing"},
    {15, kStatusOk, "files were replaced"},
};

// Result codes of the game patch; 16 and 17 are its two successes.
const Row kPatchRows[] = {
    {2, kStatusInterrupted, "cancelled"},
    {8, kStatusNotInstalled, "the installed version cannot be read from ../GameInfo.ini"},
    {9, kStatusLocalFiles, "a download folder cannot be created"},
    {10, kStatusDownload, "the patch history or a package could not be downloaded"},
    {11, kStatusServerFiles, "the published patch history is unusable"},
    {12, kStatusNotInstalled, "no patch step starts at the installed version"},
    {13, kStatusGameRunning, "the game is running and was not closed"},
    {14, kStatusDownload, "a patch step's description could not be downloaded or does not match the step"},
    {15, kStatusApply, "the patch engine could not apply a step"},
    {16, kStatusOk, "the client is current"},
    {17, kStatusOk, "the client was updated"},
};

// Result codes of the install; here 0 is the cancel and 1 is the only success, unlike the other
// two tables.
const Row kInstallRows[] = {
    {0, kStatusInterrupted, "cancelled"},
    {1, kStatusOk, "the game was installed"},
    {2, kStatusDownload, "no server base delivered the install version file"},
    {3, kStatusServerFiles, "the install version file is unreadable"},
    {4, kStatusLocalFiles, "the install folder cannot be created"},
    {5, kStatusDownload, "no server base delivered the install description"},
    {6, kStatusServerFiles, "the install description lists a broken package entry"},
    {7, kStatusServerFiles, "the install description lists a broken package entry"},
    {8, kStatusDownload, "a package could not be downloaded with the right MD5 in three attempts"},
    {9, kStatusApply, "the install packages could not be unpacked"},
};

// Returns the first row whose code equals result, and success is true only for rows with
// kStatusOk. Example: Find(kPatchRows, 13) gives {false, 8, "the game is running and was not
// closed"}, and Find(kPatchRows, 16) gives {true, 0, "the client is current"}.
template <size_t N>
Outcome Find(const Row (&rows)[N], int result) {
  // Every procedure refuses to start on folders another run holds, with one result.
  if (result == kResultFolderBusy) {
    return {false, kStatusFolderBusy,
            "another run (a launcher or qmupdate) is updating this launcher folder or game root"};
  }
  for (const Row& row : rows) {
    if (row.result == result) return {row.status == kStatusOk, row.status, row.meaning};
  }
  // A code that is in no row, such as 42 for install, still fails with status 1, so the process
  // exits non-zero.
  return {false, kStatusUnexpected, "unexpected result"};
}

}  // namespace

// Self-patch and repair share one table because both report the repair run's result codes.
Outcome OutcomeOf(Command command, int result) {
  switch (command) {
    case Command::kSelfPatch:
    case Command::kRepair:
      return Find(kRepairRows, result);
    case Command::kPatch:
      return Find(kPatchRows, result);
    case Command::kInstall:
      return Find(kInstallRows, result);
  }
  // Reached only for a value outside the four commands: the result is a default Outcome, a failure
  // with status 1 and an empty meaning.
  return {};
}

// Each entry starts with the status right-aligned in three columns after two spaces. The lines
// below it are indented seven spaces so they sit under the meaning.
std::string ExitStatusTable() {
  struct Kind {
    int status;
    const char* meaning;
    const char* advice;
  };
  const Kind kKinds[] = {
      {kStatusOk, "success", ""},
      {kStatusUnexpected, "an unexpected result", "send Launch.log to the publisher"},
      {kStatusDownload, "a file could not be downloaded from any server base",
       "check --base, the network and the server"},
      {kStatusServerFiles, "the published files are unreadable or do not fit together",
       "the publisher runs 'qmpublish verify'"},
      {kStatusNotInstalled, "no game is installed here, or no patch step starts at its version",
       "run install or repair"},
      {kStatusLocalFiles, "a folder or file here could not be made or replaced",
       "check permissions and free disk space"},
      {kStatusApply, "the packages could not be applied", "run repair"},
      {kStatusGameRunning, "the game is running and was not closed", "close it and run again"},
      {kStatusFolderBusy, kFolderBusyMeaning, "try again when it has ended"},
      {kStatusUsage, "the command line was wrong", ""},
      {kStatusNotStarted, "another procedure still runs", "wait for it"},
      {kStatusInterrupted, "interrupted (Ctrl-C)", "run the same command again"},
  };
  // Lists the result codes of one table that give status, after the procedure's name. For status 0
  // with the patch table this gives "patch 16 17". It is empty when no row matches, so that table
  // is left out.
  auto results = [](const char* name, const auto& rows, int status) {
    std::string text;
    for (const Row& row : rows) {
      if (row.status == status) text += " " + std::to_string(row.result);
    }
    return text.empty() ? text : std::string(name) + text;
  };
  std::string table;
  for (const Kind& kind : kKinds) {
    std::string which;
    for (const std::string& part :
         {results("install", kInstallRows, kind.status), results("patch", kPatchRows, kind.status),
          results("selfpatch and repair", kRepairRows, kind.status)}) {
      // Joins the non-empty parts with "; ". For status 130 this gives "install 0; patch 2;
      // selfpatch and repair 2".
      if (!part.empty()) which += (which.empty() ? "" : "; ") + part;
    }
    // No row gives these two statuses: unexpected covers any code that is not listed, and folder
    // busy is one result shared by every procedure, so fixed text replaces the lists.
    if (kind.status == kStatusUnexpected) which = "any other result";
    if (kind.status == kStatusFolderBusy) which = "any procedure " + std::to_string(kResultFolderBusy);
    char head[16];
    std::snprintf(head, sizeof head, "  %3d  ", kind.status);
    table += head + std::string(kind.meaning) + "\n";
    // The usage and not-started statuses match no row, so they get no results line.
    if (!which.empty()) table += "       (" + which + ")\n";
    // An empty advice, as for success and usage, adds no line.
    if (*kind.advice) table += "       " + std::string(kind.advice) + "\n";
  }
  return table;
}

}  // namespace qmupdate
