/*
 * Drives the launcher window through its procedures as a chain. OnInitDialog starts the
 * self-patch, and each start, result or failure notification passed to Handle sets the status
 * text, reports an event through the backend and picks what runs next. After a self-patch that
 * needed nothing, ChooseNextStep picks install, repair or the update check from GameInfo.ini and
 * the command line's repair flag. A finished install or repair goes on to the update check, and a
 * finished update makes the window ready. The shared OperationState tells which procedure a
 * notification belongs to. Failures either prompt for a way on or close the window, after which
 * Handle swallows late notifications.
 */
#include "launcher/ui/LauncherFlow.h"

#include "build_config.h"
#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/base/LauncherConfig.h"
#include "common/notifications/LauncherEvents.h"
#include "common/notifications/Notifications.h"
#include "common/notifications/ProcedureResults.h"
#include "launcher/app/QMLauncherApp.h"
#include "launcher/ui/LauncherIds.h"
#include "launcher/ui/ProgressTexts.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace {

const char16_t kPromptTitle[] = u"提示";
// Relative to the working directory; when this file is absent, ChooseNextStep runs a fresh install
// instead of an update.
const char kGameInfoPath[] = "..\\GameInfo.ini";

// Empty when ReasonWordOf has no word for the message, so the failure event then goes out with an
// empty parameter.
std::u16string ReasonOf(uint32_t message) {
  const char* reason = ReasonWordOf(message);
  return reason ? AsciiText(reason) : std::u16string();
}

// Both ends are included, so every id from first to last is handled as one group.
bool InRange(uint32_t message, uint32_t first, uint32_t last) {
  return message >= first && message <= last;
}

}  // namespace

void LauncherFlow::OnInitDialog(platform::WindowHandle mainWindow) {
  // The start report runs on a thread of its own.
  Report(LE_LauncherStart, u"", EventDelivery::Async);
  // Read before the self-patch starts so that RestartLauncher can pass -repaire on to the new
  // launcher.
  m_repairRequested = ParseLaunchFlags(platform::OwnCommandLine()).repaire;
  m_progress.ClearTexts();
  // Set before the manager starts so the self-patch's version and progress notifications map to
  // the self-update events in ProgressDisplay; Set also zeros every operation's last reported
  // percent.
  m_operation.Set(OP_SELF_UPDATE);
  // The manager gets the window handle before any procedure starts, so the self-patch's
  // notifications have a window to reach.
  m_backend.InitProcedures(mainWindow);
  m_backend.StartSelfPatch();
}

bool LauncherFlow::Handle(uint32_t message, platform::WParam, platform::LParam) {
  // Returning true for these ranges also keeps ProgressDisplay from seeing them, because the
  // controller asks it only when this returns false; other messages still fall through.
  if (m_closed) {
    // The window is closing: late notifications of a worker change nothing.
    return InRange(message, NM_LAUNCHER_SELF_PATCH_START, NM_GAME_INSTALL_DOWNLOAD_BEGIN) ||
           InRange(message, NM_PATCH_UPDATE_START, NM_INSTALL_PAGE_DONE) || message == NM_UPDATE_FOLDER_BUSY;
  }
  switch (message) {
    case NM_LAUNCHER_SELF_PATCH_START:
      Report(LE_UpdateSelfStart, u"", EventDelivery::Wait);
      m_progress.ClearTexts();
      m_progress.SetStatus(u"正在检查版本更新.......");
      return true;
    case NM_LAUNCHER_SELF_PATCH_NONEED:
      Report(LE_UpdateSelfNoNeed, u"", EventDelivery::Wait);
      ChooseNextStep();
      return true;
    case NM_LAUNCHER_SELF_PATCH_DONE:
      WriteLaunchLog("NM_LAUNCHER_SELF_PATCH_DONE");
      Report(LE_UpdateSelfSuccess, u"", EventDelivery::Wait);
      RestartLauncher();
      return true;

    case NM_GAME_PATCH_START:
      Report(LE_GameCheckUpdate, u"", EventDelivery::Wait);
      m_progress.SetStatus(u"开始检测游戏更新......");
      return true;
    case NM_GAME_PATCH_UPDATING:
      m_progress.SetStatus(u"正在进行游戏更新......");
      return true;
    case NM_GAME_PATCH_DOWNLOAD_START:
      // Set again although StartUpdateCheck already chose OP_GAME_UPDATE: Set zeros the last
      // reported percents, so patch download events count from 0 once the download begins.
      m_operation.Set(OP_GAME_UPDATE);
      Report(LE_StartGamePatch, u"", EventDelivery::Wait);
      m_progress.SetStatus(u"正在下载游戏更新文件...");
      return true;
    case NM_GAME_PATCH_NONEED:
    // A patch chain with nothing to do and a finished one both end in the ready state with the
    // same event.
    case NM_GAME_PATCH_DONE:
      Report(LE_GamePatchNoNeed, u"", EventDelivery::Async);
      m_progress.SetStatus(u"游戏更新完成...");
      BecomeReady();
      return true;

    case NM_GAME_REPAIR_START:
      m_progress.ClearTexts();
      // One start notification serves both repair kinds; the operation StartRepair set tells them
      // apart, and only the game repair disables the start button.
      if (m_operation.Get() == OP_GAME_REPAIR) {
        m_view.EnableStartButton(false);
        Report(LE_StartRepire, u"", EventDelivery::Async);
        m_progress.SetStatus(u"正在修复游戏版本.......");
      } else if (m_operation.Get() == OP_INSTALL_BY_REPAIR) {
        Report(LE_StartRPInstall, u"", EventDelivery::Async);
        m_progress.SetStatus(u"下载器启动中.......");
      }
      return true;
    case NM_GAME_REPAIR_NONEED:
      if (m_operation.Get() == OP_GAME_REPAIR) Report(LE_GameRepaireNoneed, u"", EventDelivery::Async);
      if (m_operation.Get() == OP_INSTALL_BY_REPAIR) Report(LE_RPInstallNoneed, u"", EventDelivery::Async);
      BecomeReady();
      return true;
    case NM_GAME_REPAIR_DONE:
      WriteLaunchLog("NM_LAUNCHER_SELF_PATCH_DONE");
      if (m_operation.Get() == OP_GAME_REPAIR) Report(LE_GameRepaireSuccess, u"", EventDelivery::Async);
      if (m_operation.Get() == OP_INSTALL_BY_REPAIR) Report(LE_RPInstallSuccess, u"", EventDelivery::Async);
      // A repair or an install by repair continues into the patch chain instead of becoming ready.
      StartUpdateCheck();
      return true;

    case NM_GAME_INSTALL_START:
      Report(LE_StartCPInstall, u"", EventDelivery::Async);
      m_progress.SetStatus(u"下载器启动中.......");
      return true;
    case NM_GAME_INSTALL_DONE:
      // The install goes on from the unpack notification NM_INSTALL_PAGE_DONE.
      return true;

    case NM_INSTALL_PAGE_MISSING:
      Report(LE_InstallByCPFail, AsciiText(kReasonFileNotExist), EventDelivery::Wait);
      return true;
    case NM_INSTALL_PAGE_UNZIP_FAIL:
      Report(LE_InstallByCPFail, AsciiText(kReasonUnzipPageInner), EventDelivery::Wait);
      // Only the unpack failure offers the file-by-file install through the repair run.
      OfferInstallByRepair();
      return true;
    case NM_INSTALL_PAGE_DONE:
      Report(LE_InstallSuccess, u"", EventDelivery::Wait);
      StartUpdateCheck();
      return true;
    case NM_UPDATE_FOLDER_BUSY:
      // A second launcher or qmupdate is updating this game: this window changes nothing.
      m_progress.SetStatus(u"另一个程序正在更新游戏");
      m_view.ShowBox(kPromptTitle, u"另一个启动器或更新程序正在更新这个游戏，\r\n请等它结束后再打开启动器。",
                     kBoxLayoutStandard);
      CloseWindow();
      return true;
    default:
      break;
  }
  // Failures are matched as ranges after the switch, so any id inside a group reaches its handler,
  // even one the handler has no case for.
  if (InRange(message, NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_VERSION, NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_GAMEINFO)) {
    OnSelfPatchFailure(message);
    return true;
  }
  if (InRange(message, NM_GAME_PATCH_FAIL_CHECK_GAMEINFO, NM_GAME_PATCH_FAIL_FILE_UPDATE)) {
    OnGamePatchFailure(message);
    return true;
  }
  if (InRange(message, NM_GAME_REPAIR_FAIL_DOWN_VERSION, NM_GAME_REPAIR_FAIL_REPLACE_GAMEINFO)) {
    OnGameRepairFailure(message);
    return true;
  }
  if (InRange(message, NM_GAME_INSTALL_FAIL_DOWN_PAGE, NM_GAME_INSTALL_FAIL_UNZIP_PAGE)) {
    OnInstallResult(message);
    return true;
  }
  return false;
}

// A failed self-patch is final: it is reported, shown in a box, and the window closes.
void LauncherFlow::OnSelfPatchFailure(uint32_t message) {
  Report(LE_UpdateSelfFail, ReasonOf(message), EventDelivery::Wait);
  m_progress.SetStatus(u"检查版本更新失败！！！");
  m_view.ShowBox(kPromptTitle, u"检查版本更新失败！！！请稍后重试", kBoxLayoutStandard);
  CloseWindow();
}

// Only a missing game sets its own status. The three listed failures stop at the report and leave
// the window open; any other failure in the range asks whether to repair.
void LauncherFlow::OnGamePatchFailure(uint32_t message) {
  if (message == NM_GAME_PATCH_FAIL_CHECK_GAMEINFO) m_progress.SetStatus(u"游戏更新失败，未找到游戏");
  Report(LE_GamePatchFail, ReasonOf(message), EventDelivery::Wait);
  switch (message) {
    case NM_GAME_PATCH_FAIL_CLIENT_VERSION:
    case NM_GAME_PATCH_FAIL_GAME_RUNNING:
    case NM_GAME_PATCH_FAIL_DOWN_PATCHFILE:
      return;  // reported only; the window waits for the close or repair button
    default:
      OfferRepairAfterUpdateFailure();
  }
}

void LauncherFlow::OnGameRepairFailure(uint32_t message) {
  // The event depends on the repair kind; either way the failure closes the window.
  if (m_operation.Get() == OP_GAME_REPAIR) Report(LE_GameRepaireFail, ReasonOf(message), EventDelivery::Async);
  if (m_operation.Get() == OP_INSTALL_BY_REPAIR) Report(LE_RPInstallFail, ReasonOf(message), EventDelivery::Async);
  m_progress.SetStatus(u"游戏修复失败！！！");
  m_view.ShowBox(kPromptTitle, u"游戏修复失败！！！请稍后重试", kBoxLayoutStandard);
  CloseWindow();
}

// The first five failures also stop the remaining-time timer before offering a retry. The two
// version failures offer a retry without touching it. A cancel or an unpack failure is only
// reported.
void LauncherFlow::OnInstallResult(uint32_t message) {
  switch (message) {
    case NM_GAME_INSTALL_FAIL_DOWN_PAGE:
    case NM_GAME_INSTALL_FAIL_CREATE_DIR:
    case NM_GAME_INSTALL_FAIL_DOWN_INI:
    case NM_GAME_INSTALL_FAIL_GET_FILESIZE:
    case NM_GAME_INSTALL_FAIL_ANALY_INFO:
      m_progress.StopRemainingTimeTimer();
      Report(LE_InstallByCPFail, ReasonOf(message), EventDelivery::Wait);
      OfferInstallRetry();
      return;
    case NM_GAME_INSTALL_FAIL_DOWN_VERSION:
    case NM_GAME_INSTALL_FAIL_READ_VERSION:
      Report(LE_InstallByCPFail, ReasonOf(message), EventDelivery::Wait);
      OfferInstallRetry();
      return;
    case NM_GAME_INSTALL_USER_CANCEL:      // the launcher is closing
    case NM_GAME_INSTALL_FAIL_UNZIP_PAGE:  // the unpack notification has offered the way on
      Report(LE_InstallByCPFail, ReasonOf(message), EventDelivery::Wait);
      return;
    default:
      return;
  }
}

// Runs after a self-patch that needed nothing. A missing GameInfo.ini means an install from
// packages. The command line's repair flag asks whether to repair, and declining closes the
// window. Otherwise the patch chain runs.
void LauncherFlow::ChooseNextStep() {
  if (!FileExists(kGameInfoPath)) {
    Report(LE_InstallWithMode, u"compression", EventDelivery::Wait);
    m_operation.Set(OP_GAME_INSTALL);
    m_backend.StartGameInstall(ReadInstallUrl());
    return;
  }
  if (m_repairRequested) {
    if (m_view.ShowBox(kPromptTitle, u"是否要进行游戏修复", kBoxLayoutStandard) == kBoxConfirm) {
      StartRepair(OP_GAME_REPAIR);
    } else {
      CloseWindow();
    }
    return;
  }
  StartUpdateCheck();
}

// Every route into the patch chain clears the texts first and uses OP_GAME_UPDATE, so
// ProgressDisplay reports its progress as game patch events.
void LauncherFlow::StartUpdateCheck() {
  m_operation.Set(OP_GAME_UPDATE);
  m_progress.ClearTexts();
  m_progress.SetStatus(u"正在检查版本更新.......");
  m_backend.StartGamePatch(ReadUpdateUrl());
}

// Ready clears the speed labels and enables the start button.
void LauncherFlow::BecomeReady() {
  m_operation.Set(OP_READY);
  m_view.SetLabelText(IDC_SPEED_CAPTION, u"");
  m_view.SetLabelText(IDC_SPEED, u"");
  m_view.EnableStartButton(true);
}

// Returns the manager's answer. On refusal the earlier operation is restored, so later
// notifications are still read as that procedure's.
bool LauncherFlow::StartRepair(LauncherOperation operation) {
  LauncherOperation previous = m_operation.Get();
  m_operation.Set(operation);
  if (m_backend.StartGameRepair(ReadRepaireUrl())) return true;
  m_operation.Set(previous);
  return false;
}

void LauncherFlow::OfferRepairAfterUpdateFailure() {
  m_progress.SetStatus(u"检查版本更新失败！！！");
  std::u16string text =
      u"游戏更新失败了，您可尝试进行客户端修复解决更新异常问题，修复过程肯能持续较长时间，请您耐心等待。"
      u"如果仍然无法解决，请联系客服QQ：" +
      AsciiText(QM_SERVICE_PHONE);
  // Confirm starts a game repair; any other answer closes the window.
  if (m_view.ShowBox(kPromptTitle, text, kBoxLayoutStandard) == kBoxConfirm) {
    StartRepair(OP_GAME_REPAIR);
  } else {
    CloseWindow();
  }
}

void LauncherFlow::OfferInstallByRepair() {
  m_progress.SetStatus(u"游戏安装失败了！！！");
  // Confirm starts the install by repair; any other answer closes the window.
  if (m_view.ShowBox(kPromptTitle, u"游戏安装失败了，是否要进行游戏备用下载模式？", kBoxLayoutStandard) ==
      kBoxConfirm) {
    StartRepair(OP_INSTALL_BY_REPAIR);
  } else {
    CloseWindow();
  }
}

void LauncherFlow::OfferInstallRetry() {
  m_progress.SetStatus(u"游戏安装失败了！！！");
  // Any answer but confirm closes the window. On confirm, AllowTimerRestart comes before the new
  // install so that its download-begin notification can start the remaining-time timer again.
  if (m_view.ShowBox(kPromptTitle, u"游戏安装失败了，是否重新安装？\r\n点击“取消”将退出启动器", kBoxLayoutStandard) !=
      kBoxConfirm) {
    CloseWindow();
    return;
  }
  m_operation.Set(OP_GAME_INSTALL);
  m_progress.AllowTimerRestart();
  m_backend.StartGameInstall(ReadInstallUrl());
}

void LauncherFlow::RestartLauncher() {
  // The bar is set to full because the self-patch is complete. The new launcher then starts from
  // the current directory with the repair flag carried over, and this window closes.
  m_view.SetProgressPos(100);
  std::string commandLine = kLauncherExeName;
  if (m_repairRequested) commandLine += " -repaire";
  int error = 0;
  m_backend.StartProgram(commandLine, platform::CurrentDirectory(), &error);
  WriteLaunchLog("NM_LAUNCHER_SELF_PATCH_DONE");
  CloseWindow();
}

void LauncherFlow::CloseWindow() {
  // The flag is set before the view closes, so any notification arriving while or after the window
  // ends is swallowed by Handle.
  m_closed = true;
  m_view.CloseWindow();
}
