// How each procedure's result code becomes a notification to the main window, with the reason
// word its failure event carries. A result without a row sends nothing.
#pragma once

#include <cstdint>

#include "common/notifications/Notifications.h"

// One row of a result table: the result code a procedure ends with, the notification sent for it,
// and the reason word its failure event carries.
struct ResultNotification {
  // Matched by equality, and the same number means different outcomes in different tables: for
  // example, 8 is "down gameinfo" for self patch but "check gameinfo" for game patch.
  int result;
  uint32_t message;
  const char* reason;  // nullptr for the success rows
};

// Only procedures 1, 2, 3 and 5 have a table and a start notification, so FindResultNotification
// returns nullptr for every result of PROCEDURE_ID_GAME_REPAIR_MARKED (4), including 90.
constexpr int PROCEDURE_ID_SELF_PATCH = 1;
constexpr int PROCEDURE_ID_GAME_REPAIR = 2;
constexpr int PROCEDURE_ID_GAME_PATCH = 3;
constexpr int PROCEDURE_ID_GAME_REPAIR_MARKED = 4;
constexpr int PROCEDURE_ID_GAME_INSTALL = 5;

// The result of any procedure whose launcher folder or game root another run holds; no procedure
// uses it for anything else.
constexpr int kResultFolderBusy = 90;
// Checked ahead of the tables, so it applies to every procedure that has a start notification; no
// table row uses 90.
inline constexpr ResultNotification kFolderBusyResult = {kResultFolderBusy, NM_UPDATE_FOLDER_BUSY, "folder busy"};

// Self patch and game repair share codes 6 to 15 with the same reason words, and 14 (no need) and
// 15 (done) are their two success rows.
inline constexpr ResultNotification kSelfPatchResults[] = {
    {6, NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_VERSION, "down version"},
    {7, NM_LAUNCHER_SELF_PATCH_FAIL_READ_VERSION, "read version"},
    {8, NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_GAMEINFO, "down gameinfo"},
    {9, NM_LAUNCHER_SELF_PATCH_FAIL_CMP_GAMEINFO, "cmp gameinfo"},
    {10, NM_LAUNCHER_SELF_PATCH_FAIL_CREATE_DIR, "create dir"},
    {11, NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_RPFILE, "down rpfile"},
    {12, NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_RPFILE, "replace rpfile"},
    {13, NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_GAMEINFO, "replace gameinfo"},
    {14, NM_LAUNCHER_SELF_PATCH_NONEED, nullptr},
    {15, NM_LAUNCHER_SELF_PATCH_DONE, nullptr},
};

inline constexpr ResultNotification kGameRepairResults[] = {
    {6, NM_GAME_REPAIR_FAIL_DOWN_VERSION, "down version"},
    {7, NM_GAME_REPAIR_FAIL_READ_VERSION, "read version"},
    {8, NM_GAME_REPAIR_FAIL_DOWN_GAMEINFO, "down gameinfo"},
    {9, NM_GAME_REPAIR_FAIL_CMP_GAMEINFO, "cmp gameinfo"},
    {10, NM_GAME_REPAIR_FAIL_CREATE_DIR, "create dir"},
    {11, NM_GAME_REPAIR_FAIL_DOWN_RPFILE, "down rpfile"},
    {12, NM_GAME_REPAIR_FAIL_REPLACE_RPFILE, "replace rpfile"},
    {13, NM_GAME_REPAIR_FAIL_REPLACE_GAMEINFO, "replace gameinfo"},
    {14, NM_GAME_REPAIR_NONEED, nullptr},
    {15, NM_GAME_REPAIR_DONE, nullptr},
};

// Game patch codes run from 8 to 17, with 16 (no need) and 17 (done) as the success rows.
inline constexpr ResultNotification kGamePatchResults[] = {
    {8, NM_GAME_PATCH_FAIL_CHECK_GAMEINFO, "check gameinfo"},
    {9, NM_GAME_PATCH_FAIL_CREATE_DIR, "create dir"},
    {10, NM_GAME_PATCH_FAIL_PATCH_FILE, "patch file"},
    {11, NM_GAME_PATCH_FAIL_ANALY_FILE, "analy file"},
    {12, NM_GAME_PATCH_FAIL_CLIENT_VERSION, "client version"},
    {13, NM_GAME_PATCH_FAIL_GAME_RUNNING, "game running"},
    {14, NM_GAME_PATCH_FAIL_DOWN_PATCHFILE, "down patchfile"},
    {15, NM_GAME_PATCH_FAIL_FILE_UPDATE, "file update"},
    {16, NM_GAME_PATCH_NONEED, nullptr},
    {17, NM_GAME_PATCH_DONE, nullptr},
};

// Install codes start at 0; 1 is the only success row, and the cancel at 0 still carries a reason
// word.
inline constexpr ResultNotification kGameInstallResults[] = {
    {0, NM_GAME_INSTALL_USER_CANCEL, "user cancel"},        {1, NM_GAME_INSTALL_DONE, nullptr},
    {2, NM_GAME_INSTALL_FAIL_DOWN_VERSION, "down Verion"},  {3, NM_GAME_INSTALL_FAIL_READ_VERSION, "read Verion"},
    {4, NM_GAME_INSTALL_FAIL_CREATE_DIR, "Create Dir"},     {5, NM_GAME_INSTALL_FAIL_DOWN_INI, "down ini"},
    {6, NM_GAME_INSTALL_FAIL_GET_FILESIZE, "get filesize"}, {7, NM_GAME_INSTALL_FAIL_ANALY_INFO, "anayl info"},
    {8, NM_GAME_INSTALL_FAIL_DOWN_PAGE, "down page"},       {9, NM_GAME_INSTALL_FAIL_UNZIP_PAGE, "unzip page"},
};

// The start notification of a procedure, or 0 for one that is never started.
constexpr uint32_t StartNotificationOf(int procedureId) {
  // Any other id, including 4, gets 0, which FindResultNotification reads as "no folder-busy row
  // either".
  switch (procedureId) {
    case PROCEDURE_ID_SELF_PATCH:
      return NM_LAUNCHER_SELF_PATCH_START;
    case PROCEDURE_ID_GAME_REPAIR:
      return NM_GAME_REPAIR_START;
    case PROCEDURE_ID_GAME_PATCH:
      return NM_GAME_PATCH_START;
    case PROCEDURE_ID_GAME_INSTALL:
      return NM_GAME_INSTALL_START;
    default:
      return 0;
  }
}

// The row of a procedure's result, or nullptr when the result has none.
inline const ResultNotification* FindResultNotification(int procedureId, int result) {
  // Linear search of one fixed array; the first row with an equal result wins, so a repeated code
  // would hide the later rows.
  auto find = [result](const auto& table) -> const ResultNotification* {
    for (const ResultNotification& row : table) {
      if (row.result == result) return &row;
    }
    return nullptr;
  };
  // Example: (PROCEDURE_ID_GAME_INSTALL, 90) returns kFolderBusyResult, while
  // (PROCEDURE_ID_GAME_REPAIR_MARKED, 90) goes on to the switch and ends at nullptr.
  if (result == kResultFolderBusy && StartNotificationOf(procedureId) != 0) return &kFolderBusyResult;
  // Example: (PROCEDURE_ID_GAME_PATCH, 16) finds NM_GAME_PATCH_NONEED with a nullptr reason;
  // (PROCEDURE_ID_GAME_PATCH, 5) finds no row, so nothing is sent.
  switch (procedureId) {
    case PROCEDURE_ID_SELF_PATCH:
      return find(kSelfPatchResults);
    case PROCEDURE_ID_GAME_REPAIR:
      return find(kGameRepairResults);
    case PROCEDURE_ID_GAME_PATCH:
      return find(kGamePatchResults);
    case PROCEDURE_ID_GAME_INSTALL:
      return find(kGameInstallResults);
    default:
      return nullptr;
  }
}

// The reason word of a failure notification (for the failure events), or nullptr.
inline const char* ReasonWordOf(uint32_t message) {
  // The four tables are searched in this order and the first row with the message wins;
  // kFolderBusyResult is not in this list, so its reason word is not found here.
  for (const auto* table : {static_cast<const ResultNotification*>(kSelfPatchResults),
                            static_cast<const ResultNotification*>(kGameRepairResults),
                            static_cast<const ResultNotification*>(kGamePatchResults),
                            static_cast<const ResultNotification*>(kGameInstallResults)}) {
    // The bound of ten matches the row count of each of the four tables; a table with more rows
    // would be searched only in its first ten.
    for (int i = 0; i < 10; ++i) {
      // A success row also matches and returns its nullptr reason, which looks the same as a
      // message found nowhere.
      if (table[i].message == message) return table[i].reason;
    }
  }
  return nullptr;
}
