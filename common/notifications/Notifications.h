// Identifiers of the notifications the procedures and the patch engine send to the main window.
// Every notification is a synchronous message; texts travel as pointers valid during the send,
// byte counts above 32 bits as "%lf" texts. Parameters not described are 0.
#pragma once

#include <cstdint>

// Used by several procedures.
constexpr uint32_t NM_DOWNLOAD_SPEED = 18725;     // wParam bytes/s; lParam text (FormatSizeText, no "B")
constexpr uint32_t NM_DOWNLOAD_PROGRESS = 18726;  // wParam received, lParam total (low 32 bits each)
constexpr uint32_t NM_VERSION_NEW = 18727;        // wParam text: version installed or updated to
constexpr uint32_t NM_VERSION_CURRENT = 18728;    // wParam text: version currently installed
constexpr uint32_t NM_REPAIR_FILE_COUNT = 18729;  // wParam number of files
constexpr uint32_t NM_REPAIR_FILE_STEP = 18730;   // wParam step 1-4, lParam 1-based file index
constexpr uint32_t NM_REPAIR_FILE_NAME = 18731;   // wParam text: the file's path

// Launcher self-patch (procedure 1).
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_START = 18732;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_VERSION = 18733;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_READ_VERSION = 18734;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_GAMEINFO = 18735;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_CMP_GAMEINFO = 18736;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_CREATE_DIR = 18737;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_RPFILE = 18738;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_RPFILE = 18739;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_GAMEINFO = 18740;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_NONEED = 18741;
constexpr uint32_t NM_LAUNCHER_SELF_PATCH_DONE = 18742;

// Game patch chain (procedure 3).
constexpr uint32_t NM_GAME_PATCH_START = 18743;
constexpr uint32_t NM_GAME_PATCH_UPDATING = 18744;
constexpr uint32_t NM_GAME_PATCH_DOWNLOAD_START = 18745;
constexpr uint32_t NM_GAME_PATCH_TOTAL_SIZE = 18746;       // lParam text: total bytes ("%lf")
constexpr uint32_t NM_GAME_PATCH_DOWNLOADED_SIZE = 18747;  // lParam text: bytes so far ("%lf")
constexpr uint32_t NM_GAME_PATCH_FILE_COUNT = 18748;       // lParam number of patch files
constexpr uint32_t NM_GAME_PATCH_FILE_INDEX = 18749;       // lParam 1-based index
constexpr uint32_t NM_GAME_PATCH_FAIL_CHECK_GAMEINFO = 18750;
constexpr uint32_t NM_GAME_PATCH_FAIL_CREATE_DIR = 18751;
constexpr uint32_t NM_GAME_PATCH_FAIL_PATCH_FILE = 18752;
constexpr uint32_t NM_GAME_PATCH_FAIL_ANALY_FILE = 18753;
constexpr uint32_t NM_GAME_PATCH_FAIL_CLIENT_VERSION = 18754;
constexpr uint32_t NM_GAME_PATCH_FAIL_GAME_RUNNING = 18755;
constexpr uint32_t NM_GAME_PATCH_FAIL_DOWN_PATCHFILE = 18756;
constexpr uint32_t NM_GAME_PATCH_FAIL_FILE_UPDATE = 18757;
constexpr uint32_t NM_GAME_PATCH_NONEED = 18758;
constexpr uint32_t NM_GAME_PATCH_DONE = 18759;

// Game repair (procedure 2).
constexpr uint32_t NM_GAME_REPAIR_START = 18760;
constexpr uint32_t NM_GAME_REPAIR_FAIL_DOWN_VERSION = 18761;
constexpr uint32_t NM_GAME_REPAIR_FAIL_READ_VERSION = 18762;
constexpr uint32_t NM_GAME_REPAIR_FAIL_DOWN_GAMEINFO = 18763;
constexpr uint32_t NM_GAME_REPAIR_FAIL_CMP_GAMEINFO = 18764;
constexpr uint32_t NM_GAME_REPAIR_FAIL_CREATE_DIR = 18765;
constexpr uint32_t NM_GAME_REPAIR_FAIL_DOWN_RPFILE = 18766;
constexpr uint32_t NM_GAME_REPAIR_FAIL_REPLACE_RPFILE = 18767;
constexpr uint32_t NM_GAME_REPAIR_FAIL_REPLACE_GAMEINFO = 18768;
constexpr uint32_t NM_GAME_REPAIR_NONEED = 18769;
constexpr uint32_t NM_GAME_REPAIR_DONE = 18770;

// Full game install (procedure 5).
constexpr uint32_t NM_GAME_INSTALL_START = 18771;
constexpr uint32_t NM_GAME_INSTALL_TOTAL_SIZE = 18772;       // lParam text: bytes of all packages ("%lf")
constexpr uint32_t NM_GAME_INSTALL_PACKAGE_COUNT = 18773;    // lParam number of packages
constexpr uint32_t NM_GAME_INSTALL_DOWNLOADED_SIZE = 18774;  // lParam text: bytes of completed packages
constexpr uint32_t NM_GAME_INSTALL_PACKAGE_DONE = 18775;     // lParam number of completed packages
constexpr uint32_t NM_GAME_INSTALL_FAIL_DOWN_PAGE = 18776;
constexpr uint32_t NM_GAME_INSTALL_USER_CANCEL = 18777;
constexpr uint32_t NM_GAME_INSTALL_DONE = 18778;
constexpr uint32_t NM_GAME_INSTALL_FAIL_DOWN_VERSION = 18779;
constexpr uint32_t NM_GAME_INSTALL_FAIL_READ_VERSION = 18780;
constexpr uint32_t NM_GAME_INSTALL_FAIL_CREATE_DIR = 18781;
constexpr uint32_t NM_GAME_INSTALL_FAIL_DOWN_INI = 18782;
constexpr uint32_t NM_GAME_INSTALL_FAIL_GET_FILESIZE = 18783;
constexpr uint32_t NM_GAME_INSTALL_FAIL_ANALY_INFO = 18784;
constexpr uint32_t NM_GAME_INSTALL_FAIL_UNZIP_PAGE = 18785;
constexpr uint32_t NM_GAME_INSTALL_DOWNLOAD_BEGIN = 18786;

// Patch engine (RvPatchUser), sent from the procedure's worker thread.
constexpr uint32_t NM_PATCH_UPDATE_START = 17671;
constexpr uint32_t NM_PATCH_FILE_TOTAL = 17673;  // lParam address of an int32 count, valid during the send
constexpr uint32_t NM_PATCH_UNZIP = 17674;
constexpr uint32_t NM_PATCH_FILE_INDEX = 17675;  // lParam running position (int32)
constexpr uint32_t NM_PATCH_ANALYSE = 17677;
constexpr uint32_t NM_PATCH_COPY = 17678;
constexpr uint32_t NM_PATCH_CLEANUP = 17679;  // wParam 1
constexpr uint32_t NM_INSTALL_PAGE_START = 17681;
constexpr uint32_t NM_INSTALL_PAGE_COUNT = 17682;  // lParam address of an int32 package count
constexpr uint32_t NM_INSTALL_PAGE_UNZIP = 17683;
constexpr uint32_t NM_INSTALL_PAGE_INDEX = 17685;       // lParam 1-based package index
constexpr uint32_t NM_INSTALL_PAGE_MISSING = 17686;     // lParam 2
constexpr uint32_t NM_INSTALL_PAGE_UNZIP_FAIL = 17687;  // lParam 8
constexpr uint32_t NM_INSTALL_PAGE_DONE = 17688;

// Any procedure: another run (a second launcher, qmupdate) holds the launcher folder or the game
// root, so this one did nothing. It is the run's final notification.
constexpr uint32_t NM_UPDATE_FOLDER_BUSY = 18790;

// Repair run, to a window that asked for it (ProcedureManager::SetRepairBatching): a run of
// consecutive files found intact, lParam the address of a RepairFilesChecked valid during the
// send. The window takes each file i as if it had received NM_REPAIR_FILE_STEP (1, i),
// NM_REPAIR_FILE_NAME and NM_REPAIR_FILE_STEP (3, i), in that order.
constexpr uint32_t NM_REPAIR_FILES_CHECKED = 18795;
struct RepairFilesChecked {
  int32_t firstIndex;       // 1-based index of the first file
  int32_t count;            // files firstIndex .. firstIndex + count - 1
  const char* const* paths;  // count texts: the files' paths
};
