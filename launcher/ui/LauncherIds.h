// Control identifiers, the timer and the tray callback of the launcher's main window.
#pragma once

#include <cstdint>

// Labels (static texts) of the main window.
constexpr int IDC_CURRENT_VERSION_CAPTION = 1011;  // "当前版本:"
constexpr int IDC_CURRENT_VERSION = 1012;
constexpr int IDC_NEW_VERSION_CAPTION = 1013;  // "更新版本:"
constexpr int IDC_NEW_VERSION = 1014;
constexpr int IDC_COUNTER_CAPTION = 1015;  // file, download or remaining time
constexpr int IDC_COUNTER = 1016;
constexpr int IDC_SPEED_CAPTION = 1017;  // "下载速度:"
constexpr int IDC_SPEED = 1018;
constexpr int IDC_PROGRESS_CAPTION = 1019;  // "当前进度:"
constexpr int IDC_PROGRESS_TEXT = 1020;
constexpr int IDC_STATUS = 1021;
constexpr int IDC_FIRST_LABEL = IDC_CURRENT_VERSION_CAPTION;
constexpr int IDC_LAST_LABEL = IDC_STATUS;

constexpr int IDC_PROGRESS_BAR = 1002;
constexpr int IDC_START_BUTTON = 1024;
constexpr int IDC_CLOSE_BUTTON = 1007;

// Side buttons made at run time; their commands arrive truncated to 16 bits.
constexpr int IDC_SIDE_STORE = 500001;
constexpr int IDC_SIDE_CLEAR_CACHE = 500002;
constexpr int IDC_SIDE_MESSENGER = 500003;
constexpr int IDC_SIDE_REPAIR = 500004;
constexpr int IDC_SIDE_COMMUNITY = 500006;
constexpr int IDC_QR_PICTURE = 500008;  // shown while the mouse is over the messenger button

constexpr int CommandIdOf(int controlId) {
  return controlId & 0xFFFF;
}
constexpr int CMD_STORE_PAGE = CommandIdOf(IDC_SIDE_STORE);          // 41249
constexpr int CMD_CLEAR_CACHE = CommandIdOf(IDC_SIDE_CLEAR_CACHE);   // 41250
constexpr int CMD_MESSENGER = CommandIdOf(IDC_SIDE_MESSENGER);       // 41251
constexpr int CMD_REPAIR = CommandIdOf(IDC_SIDE_REPAIR);             // 41252
constexpr int CMD_COMMUNITY_PAGE = CommandIdOf(IDC_SIDE_COMMUNITY);  // 41254

// The one-second timer of the install's remaining time.
constexpr uint32_t IDT_REMAINING_TIME = 512521;
constexpr uint32_t kRemainingTimePeriodMs = 1000;

// Tray icon callback and the mouse events it carries.
constexpr uint32_t WM_TRAY_NOTIFY = 1126;
constexpr uint32_t kTrayLeftButtonDown = 513;
constexpr uint32_t kTrayRightButtonDown = 516;

// The launcher's message box: layouts and results.
constexpr int kBoxLayoutStandard = 0;
constexpr int kBoxLayoutExit = 2;
constexpr int kBoxLayoutRepair = 3;
constexpr int kBoxConfirm = 1;
constexpr int kBoxCancel = 2;
constexpr int kBoxTray = 3;
constexpr int kBoxExit = 4;
