/*
 * Turns the procedure notifications into the launcher's named event reports for the one operation
 * this object was built for. Each operation listens only to its own start, version, failure, "no
 * need" and done messages. A message counts as a failure only when ReasonWordOf gives it a reason
 * word and it lies inside that operation's failure range, and the reason word becomes the event's
 * parameter.
 */
#include "tools/qmupdate/ConsoleEvents.h"

#include "common/notifications/LauncherEvents.h"
#include "common/notifications/Notifications.h"
#include "common/notifications/ProcedureResults.h"
#include "platform/codepage.h"

namespace {

// wParam carries a pointer to a code page 936 text; a null pointer gives an empty parameter.
std::u16string Text(platform::WParam pointer) {
  return pointer ? platform::Cp936ToUtf16(reinterpret_cast<const char*>(pointer)) : std::u16string();
}

// The reason word is UTF-8. A message without one gives an empty text.
std::u16string Reason(uint32_t message) {
  const char* reason = ReasonWordOf(message);
  return reason ? platform::Utf8ToUtf16(reason) : std::u16string();
}

}  // namespace

void ConsoleEvents::OnNotification(uint32_t message, platform::WParam wParam, platform::LParam) {
  const bool failure = ReasonWordOf(message) != nullptr;
  switch (m_operation) {
    case ConsoleOperation::kSelfPatch:
      // The waits flag for each report follows the values given here. The install and patch start
      // events differ: the start event that follows the install mode, and the "no need" event, do
      // not wait.
      if (message == NM_LAUNCHER_SELF_PATCH_START) m_report(LE_UpdateSelfStart, u"", true);
      if (message == NM_VERSION_NEW) m_report(LE_UpdateSelfVersion, Text(wParam), true);
      if (failure && message >= NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_VERSION &&
          message <= NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_GAMEINFO) {
        m_report(LE_UpdateSelfFail, Reason(message), true);
      }
      if (message == NM_LAUNCHER_SELF_PATCH_NONEED) m_report(LE_UpdateSelfNoNeed, u"", true);
      if (message == NM_LAUNCHER_SELF_PATCH_DONE) m_report(LE_UpdateSelfSuccess, u"", true);
      break;
    case ConsoleOperation::kInstall:
      if (message == NM_GAME_INSTALL_START) {
        // An install start sends two reports in order: the install mode "compression", then the
        // start itself.
        m_report(LE_InstallWithMode, u"compression", true);
        m_report(LE_StartCPInstall, u"", false);
      }
      if (failure && message >= NM_GAME_INSTALL_FAIL_DOWN_PAGE && message <= NM_GAME_INSTALL_FAIL_UNZIP_PAGE) {
        m_report(LE_InstallByCPFail, Reason(message), true);
      }
      // Page messages outside the numbered failure range map to fixed reason words, so they take
      // the same failure event.
      if (message == NM_INSTALL_PAGE_MISSING)
        m_report(LE_InstallByCPFail, platform::Utf8ToUtf16(kReasonFileNotExist), true);
      if (message == NM_INSTALL_PAGE_UNZIP_FAIL) {
        m_report(LE_InstallByCPFail, platform::Utf8ToUtf16(kReasonUnzipPageInner), true);
      }
      if (message == NM_INSTALL_PAGE_DONE) m_report(LE_InstallSuccess, u"", true);
      break;
    case ConsoleOperation::kPatch:
      if (message == NM_GAME_PATCH_START) m_report(LE_GameCheckUpdate, u"", true);
      if (message == NM_GAME_PATCH_DOWNLOAD_START) m_report(LE_StartGamePatch, u"", true);
      if (message == NM_VERSION_NEW) m_report(LE_GamePatchVersion, Text(wParam), true);
      if (failure && message >= NM_GAME_PATCH_FAIL_CHECK_GAMEINFO && message <= NM_GAME_PATCH_FAIL_FILE_UPDATE) {
        m_report(LE_GamePatchFail, Reason(message), true);
      }
      // Both "no need" and done send LE_GamePatchNoNeed for the patch operation.
      if (message == NM_GAME_PATCH_NONEED || message == NM_GAME_PATCH_DONE) m_report(LE_GamePatchNoNeed, u"", false);
      break;
    case ConsoleOperation::kRepair:
      if (message == NM_GAME_REPAIR_START) m_report(LE_StartRepire, u"", false);
      if (message == NM_VERSION_NEW) m_report(LE_GameRepaireVersion, Text(wParam), true);
      if (failure && message >= NM_GAME_REPAIR_FAIL_DOWN_VERSION && message <= NM_GAME_REPAIR_FAIL_REPLACE_GAMEINFO) {
        m_report(LE_GameRepaireFail, Reason(message), false);
      }
      if (message == NM_GAME_REPAIR_NONEED) m_report(LE_GameRepaireNoneed, u"", false);
      if (message == NM_GAME_REPAIR_DONE) m_report(LE_GameRepaireSuccess, u"", false);
      break;
  }
}
