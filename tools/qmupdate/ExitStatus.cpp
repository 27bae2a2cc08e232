#include "tools/qmupdate/ExitStatus.h"

namespace qmupdate {
namespace {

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

template <size_t N>
Outcome Find(const Row (&rows)[N], int result) {
  for (const Row& row : rows) {
    if (row.result == result) return {row.status == kStatusOk, row.status, row.meaning};
  }
  return {false, kStatusUnexpected, "unexpected result"};
}

}  // namespace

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
  return {};
}

const char* ExitStatusTable() {
  return "  status  results                          meaning; what to do\n"
         "    0     install 1, patch 16 17,          success\n"
         "          selfpatch/repair 14 15\n"
         "    1     any other                        unexpected result; send Launch.log to the publisher\n"
         "    3     install 2 5 8, patch 10 14,      a file could not be downloaded from any server base;\n"
         "          selfpatch/repair 6 8 11          check --base, the network and the server\n"
         "    4     install 3 6 7, patch 11,         the published files are unreadable or do not fit\n"
         "          selfpatch/repair 7 9             together; the publisher runs 'qmpublish verify'\n"
         "    5     patch 8 12                       no game is installed here, or no patch step starts\n"
         "                                           at its version; run install or repair\n"
         "    6     install 4, patch 9,              a folder or file here could not be made or replaced;\n"
         "          selfpatch/repair 10 12 13        check permissions and free disk space\n"
         "    7     install 9, patch 15              the packages could not be applied; run repair\n"
         "    8     patch 13                         the game is running; close it and run again\n"
         "   64                                      the command line was wrong\n"
         "   65                                      another procedure still runs\n"
         "  130     install 0, patch/repair 2        interrupted (Ctrl-C); run the same command again\n";
}

}  // namespace qmupdate
