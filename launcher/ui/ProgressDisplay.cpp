#include "launcher/ui/ProgressDisplay.h"

#include <cstdio>

#include "common/notifications/LauncherEvents.h"
#include "launcher/ui/LauncherIds.h"
#include "common/notifications/Notifications.h"
#include "launcher/ui/ProgressTexts.h"
#include "platform/codepage.h"

namespace {

const char* TextOf(platform::WParam value) { return reinterpret_cast<const char*>(value); }
const char* TextOf(platform::LParam value) { return reinterpret_cast<const char*>(value); }
std::u16string WideOf(const char* text) { return text ? platform::Cp936ToUtf16(text) : std::u16string(); }
// A count the patch engine passes by address, valid during the send.
int32_t CountAt(platform::LParam address) {
  return address ? *reinterpret_cast<const int32_t*>(address) : 0;
}

}  // namespace

void ProgressDisplay::ClearTexts() {
  for (int id = IDC_FIRST_LABEL; id <= IDC_LAST_LABEL; ++id) SetLabel(id, u"");
  repairFileCount_ = 0;
  currentVersion_.clear();
  newVersion_.clear();
  patchTotalBytes_ = 0;
  patchDownloadedBytes_ = 0;
  patchFileCount_ = 0;
  patchFileIndex_ = 0;
  downloadReceived_ = 0;
  downloadTotal_ = 0;
}

void ProgressDisplay::SetStatus(const std::u16string& text) { SetLabel(IDC_STATUS, text); }

void ProgressDisplay::StopRemainingTimeTimer() { view_.StopTimer(IDT_REMAINING_TIME); }

void ProgressDisplay::ShowPercent(double percent) {
  view_.SetProgressPos(BarPositionOf(percent));
  SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
  SetLabel(IDC_PROGRESS_TEXT, PercentText(percent));
}

void ProgressDisplay::ReportProgress(double percent, const char* eventName) {
  if (!eventName || !operation_.TakeReportStep(percent)) return;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", percent);
  backend_.ReportEvent(eventName, AsciiText(text), EventDelivery::Wait);
}

const char* ProgressDisplay::RepairRunProgressEvent() const {
  switch (operation_.Get()) {
    case OP_SELF_UPDATE: return LE_UpdateSelfDown;
    case OP_INSTALL_BY_REPAIR: return LE_RPInstallDown;
    case OP_GAME_REPAIR: return LE_GameRepaireDown;
    case OP_GAME_UPDATE: return LE_GamePatchDown;
    default: return nullptr;
  }
}

bool ProgressDisplay::Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case NM_DOWNLOAD_SPEED:
      OnSpeed(wParam, lParam);
      return true;
    case NM_DOWNLOAD_PROGRESS:
      downloadTotal_ = static_cast<int32_t>(lParam);
      downloadReceived_ = static_cast<int32_t>(wParam);
      // The count is the low 32 bits of the bytes received: read it unsigned.
      installReceivedNow_ = installCompletedBytes_ + static_cast<uint32_t>(wParam);
      return true;
    case NM_VERSION_NEW:
      OnVersionNew(TextOf(wParam));
      return true;
    case NM_VERSION_CURRENT:
      OnVersionCurrent(TextOf(wParam));
      return true;
    case NM_REPAIR_FILE_COUNT:
      repairFileCount_ = static_cast<int32_t>(wParam);
      return true;
    case NM_REPAIR_FILE_STEP:
      OnRepairFileStep(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
      return true;
    case NM_REPAIR_FILE_NAME:
      OnRepairFileName(TextOf(wParam));
      return true;

    case NM_GAME_PATCH_TOTAL_SIZE:
      patchTotalBytes_ = ParseByteText(TextOf(lParam));
      ShowPercent(PercentOf(0, patchTotalBytes_));
      return true;
    case NM_GAME_PATCH_DOWNLOADED_SIZE: {
      patchDownloadedBytes_ = ParseByteText(TextOf(lParam));
      double percent = PercentOf(patchDownloadedBytes_, patchTotalBytes_);
      ShowPercent(percent);
      if (operation_.Get() == OP_GAME_UPDATE) ReportProgress(percent, LE_GamePatchDown);
      return true;
    }
    case NM_GAME_PATCH_FILE_COUNT:
      patchFileCount_ = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"下载文件:");
      SetLabel(IDC_COUNTER, CountText(1, patchFileCount_));
      return true;
    case NM_GAME_PATCH_FILE_INDEX:
      patchFileIndex_ = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"下载文件:");
      SetLabel(IDC_COUNTER, CountText(patchFileIndex_, patchFileCount_));
      return true;

    case NM_GAME_INSTALL_TOTAL_SIZE: {
      SetStatus(u"正在下载游戏包体中.......");
      installTotalBytes_ = ParseByteText(TextOf(lParam));
      double percent = PercentOf(0, installTotalBytes_);
      view_.SetProgressPos(BarPositionOf(percent));
      SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
      SetLabel(IDC_PROGRESS_TEXT, PercentWithSizesText(percent, "0", SizeText(installTotalBytes_)));
      return true;
    }
    case NM_GAME_INSTALL_PACKAGE_COUNT:
      installPackageCount_ = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"下载文件:");
      SetLabel(IDC_COUNTER, CountText(1, installPackageCount_));
      return true;
    case NM_GAME_INSTALL_DOWNLOADED_SIZE:
      OnInstallDownloadedSize(TextOf(lParam));
      return true;
    case NM_GAME_INSTALL_PACKAGE_DONE:
      return true;
    case NM_GAME_INSTALL_DOWNLOAD_BEGIN:
      if (!timerStarted_) {
        view_.StartTimer(IDT_REMAINING_TIME, kRemainingTimePeriodMs);
        timerStarted_ = true;
      }
      return true;

    case NM_PATCH_UPDATE_START:
      OnPatchUpdateStart();
      return true;
    case NM_PATCH_FILE_TOTAL:
      engineFileTotal_ = CountAt(lParam);
      view_.SetProgressPos(BarPositionOf(0));
      SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
      SetLabel(IDC_PROGRESS_TEXT, PercentText(0));
      SetLabel(IDC_COUNTER_CAPTION, u"文件个数:");
      SetLabel(IDC_COUNTER, CountText(1, engineFileTotal_));
      return true;
    case NM_PATCH_UNZIP:
      SetStatus(u"更新文件-解压");
      return true;
    case NM_PATCH_FILE_INDEX:
      engineFileIndex_ = static_cast<int32_t>(lParam);
      ShowPercent(PercentOf(engineFileIndex_, engineFileTotal_));
      SetLabel(IDC_COUNTER, CountText(engineFileIndex_, engineFileTotal_));
      return true;
    case NM_PATCH_ANALYSE:
      SetStatus(u"解析更新文件中......");
      return true;
    case NM_PATCH_COPY:
      SetStatus(u"覆盖更新文件,请勿关闭!!!");
      return true;
    case NM_PATCH_CLEANUP:
      SetStatus(u"删除临时资源中......");
      return true;

    case NM_INSTALL_PAGE_START:
      StopRemainingTimeTimer();
      SetStatus(u"正在解压游戏包体中.......");
      return true;
    case NM_INSTALL_PAGE_COUNT:
      pageCount_ = CountAt(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"解压文件:");
      SetLabel(IDC_COUNTER, CountText(1, pageCount_));
      return true;
    case NM_INSTALL_PAGE_UNZIP:
      SetStatus(u"正在解压游戏包体中.......");
      return true;
    case NM_INSTALL_PAGE_INDEX:
      pageIndex_ = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"解压文件:");
      SetLabel(IDC_COUNTER, CountText(pageIndex_, pageCount_));
      return true;
    default:
      return false;
  }
}

void ProgressDisplay::OnSpeed(platform::WParam wParam, platform::LParam lParam) {
  speed_ = static_cast<int32_t>(wParam);
  SetLabel(IDC_SPEED_CAPTION, u"下载速度:");
  SetLabel(IDC_SPEED, WideOf(TextOf(lParam)) + u"B/s");
  view_.InvalidateLabel(IDC_SPEED);
  view_.InvalidateLabel(IDC_SPEED_CAPTION);
}

void ProgressDisplay::OnVersionNew(const char* text) {
  SetLabel(IDC_NEW_VERSION_CAPTION, u"更新版本:");
  newVersion_ = WideOf(text);
  SetLabel(IDC_NEW_VERSION, newVersion_);
  const char* event = nullptr;
  switch (operation_.Get()) {
    case OP_SELF_UPDATE: event = LE_UpdateSelfVersion; break;
    case OP_GAME_UPDATE: event = LE_GamePatchVersion; break;
    case OP_GAME_REPAIR: event = LE_GameRepaireVersion; break;
    case OP_INSTALL_BY_REPAIR: event = LE_RPInstallVersion; break;
    default: break;
  }
  if (event) backend_.ReportEvent(event, newVersion_, EventDelivery::Wait);
}

void ProgressDisplay::OnVersionCurrent(const char* text) {
  std::u16string version = WideOf(text);
  if (version.empty()) version = u"未知";
  SetLabel(IDC_CURRENT_VERSION_CAPTION, u"当前版本:");
  currentVersion_ = version;
  SetLabel(IDC_CURRENT_VERSION, currentVersion_);
}

void ProgressDisplay::OnRepairFileStep(int step, int index) {
  double done = (static_cast<double>(index) - 1) * 4 + step;
  double percent = PercentOf(done, static_cast<double>(repairFileCount_) * 4);
  ShowPercent(percent);
  SetLabel(IDC_COUNTER_CAPTION, u"文   件:");
  SetLabel(IDC_COUNTER, CountText(index, repairFileCount_));
  ReportProgress(percent, RepairRunProgressEvent());
}

void ProgressDisplay::OnRepairFileName(const char* path) {
  // Cut in UTF-16: a trail byte of a two-byte character may equal the backslash.
  std::u16string name = WideOf(path);
  size_t slash = name.rfind(u'\\');
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  SetStatus(u"修复文件:  " + name);
  view_.InvalidateLabel(IDC_STATUS);
}

void ProgressDisplay::OnInstallDownloadedSize(const char* text) {
  installCompletedBytes_ = ParseByteText(text);
  double percent = PercentOf(installCompletedBytes_, installTotalBytes_);
  view_.SetProgressPos(BarPositionOf(percent));
  SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
  SetLabel(IDC_PROGRESS_TEXT,
           PercentWithSizesText(percent, SizeText(installCompletedBytes_), SizeText(installTotalBytes_)));
  ReportProgress(percent, LE_CPDownPage);
  SetLabel(IDC_COUNTER_CAPTION, u"剩余时间");
  double left = installTotalBytes_ - installCompletedBytes_;
  if (speed_ >= 1 && left > 0) {
    remainingSeconds_ = left / speed_;  // shown by the next tick
  } else {
    SetLabel(IDC_COUNTER, u"");
  }
}

void ProgressDisplay::OnPatchUpdateStart() {
  SetStatus(u"开始更新文件");
  SetLabel(IDC_SPEED_CAPTION, u"");
  SetLabel(IDC_SPEED, u"");
  SetLabel(IDC_PROGRESS_TEXT, u"0%");
  SetLabel(IDC_COUNTER_CAPTION, u"");
  SetLabel(IDC_COUNTER, u"");
  engineFileTotal_ = 0;
  engineFileIndex_ = 0;
  repairFileCount_ = 0;
  patchTotalBytes_ = 0;
  patchDownloadedBytes_ = 0;
  patchFileCount_ = 0;
  patchFileIndex_ = 0;
  downloadReceived_ = 0;
  downloadTotal_ = 0;
}

bool ProgressDisplay::OnTimer(uint32_t timerId) {
  if (timerId != IDT_REMAINING_TIME) return false;
  if (speed_ <= 0) return true;
  remainingSeconds_ = (installTotalBytes_ - installReceivedNow_) / speed_;
  if (!(remainingSeconds_ > 0)) return true;
  SetLabel(IDC_COUNTER_CAPTION, u"剩余时间");
  SetLabel(IDC_COUNTER, RemainingTimeText(remainingSeconds_));
  double percent = PercentOf(installReceivedNow_, installTotalBytes_);
  SetLabel(IDC_PROGRESS_TEXT,
           PercentWithSizesText(percent, SizeText(installReceivedNow_), SizeText(installTotalBytes_)));
  return true;
}
