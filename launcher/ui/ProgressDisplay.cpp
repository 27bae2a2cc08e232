/*
 * Turns the progress notifications of the procedures and the patch engine into label texts, bar
 * positions and progress events. Handle dispatches each message, and the counters it stores (patch
 * bytes and files, install bytes, repair file count, engine files, speed) feed later messages. The
 * shared OperationState decides which event a progress or version belongs to and lets progress
 * events through only in ten-point steps. Install progress is also redrawn by a one-second
 * remaining-time timer. The timer starts on the first download-begin notification and stops when
 * unpacking starts or on some install failures.
 */
#include "launcher/ui/ProgressDisplay.h"

#include <cstdio>

#include "common/notifications/LauncherEvents.h"
#include "common/notifications/Notifications.h"
#include "launcher/ui/LauncherIds.h"
#include "launcher/ui/ProgressTexts.h"
#include "platform/codepage.h"

namespace {

// Texts arrive as pointers packed into the message parameters and are read as code page 936 by
// WideOf.
const char* TextOf(platform::WParam value) {
  return reinterpret_cast<const char*>(value);
}
const char* TextOf(platform::LParam value) {
  return reinterpret_cast<const char*>(value);
}
std::u16string WideOf(const char* text) {
  // A null text gives an empty string.
  return text ? platform::Cp936ToUtf16(text) : std::u16string();
}
// A count the patch engine passes by address, valid during the send.
int32_t CountAt(platform::LParam address) {
  // A null address reads as 0.
  return address ? *reinterpret_cast<const int32_t*>(address) : 0;
}

}  // namespace

// Clears every label from the first to the last id, along with the patch, repair and version
// state. The install byte counts, engine file counts, speed and timer flag are left as they are.
void ProgressDisplay::ClearTexts() {
  for (int id = IDC_FIRST_LABEL; id <= IDC_LAST_LABEL; ++id) SetLabel(id, u"");
  m_repairFileCount = 0;
  m_currentVersion.clear();
  m_newVersion.clear();
  m_patchTotalBytes = 0;
  m_patchDownloadedBytes = 0;
  m_patchFileCount = 0;
  m_patchFileIndex = 0;
  m_downloadReceived = 0;
  m_downloadTotal = 0;
}

void ProgressDisplay::SetStatus(const std::u16string& text) {
  SetLabel(IDC_STATUS, text);
}

void ProgressDisplay::StopRemainingTimeTimer() {
  m_view.StopTimer(IDT_REMAINING_TIME);
}

void ProgressDisplay::ShowPercent(double percent) {
  m_view.SetProgressPos(BarPositionOf(percent));
  SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
  SetLabel(IDC_PROGRESS_TEXT, PercentText(percent));
}

void ProgressDisplay::ReportProgress(double percent, const char* eventName) {
  // No event goes out when the operation has none (nullptr) or the step is under ten points. The
  // percent goes out with two decimals, for example 23.4 as 23.40.
  if (!eventName || !m_operation.TakeReportStep(percent)) return;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", percent);
  m_backend.ReportEvent(eventName, AsciiText(text), EventDelivery::Wait);
}

// Selects the progress event that a repair-run file step counts toward. OP_GAME_INSTALL and
// OP_READY have none, so their steps show on screen but report nothing.
const char* ProgressDisplay::RepairRunProgressEvent() const {
  switch (m_operation.Get()) {
    case OP_SELF_UPDATE:
      return LE_UpdateSelfDown;
    case OP_INSTALL_BY_REPAIR:
      return LE_RPInstallDown;
    case OP_GAME_REPAIR:
      return LE_GameRepaireDown;
    case OP_GAME_UPDATE:
      return LE_GamePatchDown;
    default:
      return nullptr;
  }
}

bool ProgressDisplay::Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case NM_DOWNLOAD_SPEED:
      OnSpeed(wParam, lParam);
      return true;
    case NM_DOWNLOAD_PROGRESS:
      // Both counts are only stored. The timer's running figure adds wParam to the byte count of
      // the last downloaded-size notification.
      m_downloadTotal = static_cast<int32_t>(lParam);
      m_downloadReceived = static_cast<int32_t>(wParam);
      // The count is the low 32 bits of the bytes received: read it unsigned.
      m_installReceivedNow = m_installCompletedBytes + static_cast<uint32_t>(wParam);
      return true;
    case NM_VERSION_NEW:
      OnVersionNew(TextOf(wParam));
      return true;
    case NM_VERSION_CURRENT:
      OnVersionCurrent(TextOf(wParam));
      return true;
    case NM_REPAIR_FILE_COUNT:
      // Only stored; it is the denominator of later file steps.
      m_repairFileCount = static_cast<int32_t>(wParam);
      return true;
    case NM_REPAIR_FILE_STEP:
      OnRepairFileStep(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
      return true;
    case NM_REPAIR_FILE_NAME:
      OnRepairFileName(TextOf(wParam));
      return true;
    case NM_REPAIR_FILES_CHECKED: {
      // Exactly what the three notifications of each file would have done, events included.
      const auto* batch = reinterpret_cast<const RepairFilesChecked*>(lParam);
      // A null batch does nothing. Each file replays steps 1 and 3 around its name; firstIndex 5
      // with count 2 covers files 5 and 6.
      for (int32_t k = 0; batch && k < batch->count; ++k) {
        OnRepairFileStep(1, batch->firstIndex + k);
        OnRepairFileName(batch->paths[k]);
        OnRepairFileStep(3, batch->firstIndex + k);
      }
      return true;
    }

    case NM_GAME_PATCH_TOTAL_SIZE:
      // The total must arrive before downloaded sizes, which divide by it; after ClearTexts it is
      // 0 until then.
      m_patchTotalBytes = ParseByteText(TextOf(lParam));
      ShowPercent(PercentOf(0, m_patchTotalBytes));
      return true;
    case NM_GAME_PATCH_DOWNLOADED_SIZE: {
      m_patchDownloadedBytes = ParseByteText(TextOf(lParam));
      double percent = PercentOf(m_patchDownloadedBytes, m_patchTotalBytes);
      ShowPercent(percent);
      // The bar and text always update, but patch download events go out only during the update
      // operation.
      if (m_operation.Get() == OP_GAME_UPDATE) ReportProgress(percent, LE_GamePatchDown);
      return true;
    }
    case NM_GAME_PATCH_FILE_COUNT:
      m_patchFileCount = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"下载文件:");
      // The counter shows 1 of the count until an index arrives.
      SetLabel(IDC_COUNTER, CountText(1, m_patchFileCount));
      return true;
    case NM_GAME_PATCH_FILE_INDEX:
      m_patchFileIndex = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"下载文件:");
      SetLabel(IDC_COUNTER, CountText(m_patchFileIndex, m_patchFileCount));
      return true;

    case NM_GAME_INSTALL_TOTAL_SIZE: {
      SetStatus(u"正在下载游戏包体中.......");
      m_installTotalBytes = ParseByteText(TextOf(lParam));
      double percent = PercentOf(0, m_installTotalBytes);
      m_view.SetProgressPos(BarPositionOf(percent));
      SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
      // Nothing has downloaded yet, so the downloaded size shows as 0 next to the total.
      SetLabel(IDC_PROGRESS_TEXT, PercentWithSizesText(percent, "0", SizeText(m_installTotalBytes)));
      return true;
    }
    case NM_GAME_INSTALL_PACKAGE_COUNT:
      m_installPackageCount = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"下载文件:");
      SetLabel(IDC_COUNTER, CountText(1, m_installPackageCount));
      return true;
    case NM_GAME_INSTALL_DOWNLOADED_SIZE:
      OnInstallDownloadedSize(TextOf(lParam));
      return true;
    case NM_GAME_INSTALL_PACKAGE_DONE:
      return true;
    case NM_GAME_INSTALL_DOWNLOAD_BEGIN:
      // Started only once; later download-begin notifications change nothing while the flag stays
      // set.
      if (!m_timerStarted) {
        m_view.StartTimer(IDT_REMAINING_TIME, kRemainingTimePeriodMs);
        m_timerStarted = true;
      }
      return true;

    case NM_PATCH_UPDATE_START:
      OnPatchUpdateStart();
      return true;
    case NM_PATCH_FILE_TOTAL:
      // The engine's total is read by address while the send lasts; the bar and text go back to 0,
      // and the counter shows 1 of the total.
      m_engineFileTotal = CountAt(lParam);
      m_view.SetProgressPos(BarPositionOf(0));
      SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
      SetLabel(IDC_PROGRESS_TEXT, PercentText(0));
      SetLabel(IDC_COUNTER_CAPTION, u"文件个数:");
      SetLabel(IDC_COUNTER, CountText(1, m_engineFileTotal));
      return true;
    case NM_PATCH_UNZIP:
      SetStatus(u"更新文件-解压");
      return true;
    case NM_PATCH_FILE_INDEX:
      m_engineFileIndex = static_cast<int32_t>(lParam);
      // The percent counts files done; for example, index 3 of 12 files.
      ShowPercent(PercentOf(m_engineFileIndex, m_engineFileTotal));
      SetLabel(IDC_COUNTER, CountText(m_engineFileIndex, m_engineFileTotal));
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
      // Unpacking ends the download's remaining-time timer.
      StopRemainingTimeTimer();
      SetStatus(u"正在解压游戏包体中.......");
      return true;
    case NM_INSTALL_PAGE_COUNT:
      m_pageCount = CountAt(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"解压文件:");
      SetLabel(IDC_COUNTER, CountText(1, m_pageCount));
      return true;
    case NM_INSTALL_PAGE_UNZIP:
      SetStatus(u"正在解压游戏包体中.......");
      return true;
    case NM_INSTALL_PAGE_INDEX:
      m_pageIndex = static_cast<int32_t>(lParam);
      SetLabel(IDC_COUNTER_CAPTION, u"解压文件:");
      SetLabel(IDC_COUNTER, CountText(m_pageIndex, m_pageCount));
      return true;
    default:
      return false;
  }
}

void ProgressDisplay::OnSpeed(platform::WParam wParam, platform::LParam lParam) {
  // The speed is kept as a number for the remaining-time estimate, while the label shows the
  // sender's text with a unit. Both labels are repainted because they are transparent.
  m_speed = static_cast<int32_t>(wParam);
  SetLabel(IDC_SPEED_CAPTION, u"下载速度:");
  SetLabel(IDC_SPEED, WideOf(TextOf(lParam)) + u"B/s");
  m_view.InvalidateLabel(IDC_SPEED);
  m_view.InvalidateLabel(IDC_SPEED_CAPTION);
}

void ProgressDisplay::OnVersionNew(const char* text) {
  SetLabel(IDC_NEW_VERSION_CAPTION, u"更新版本:");
  m_newVersion = WideOf(text);
  SetLabel(IDC_NEW_VERSION, m_newVersion);
  const char* event = nullptr;
  switch (m_operation.Get()) {
    case OP_SELF_UPDATE:
      event = LE_UpdateSelfVersion;
      break;
    case OP_GAME_UPDATE:
      event = LE_GamePatchVersion;
      break;
    case OP_GAME_REPAIR:
      event = LE_GameRepaireVersion;
      break;
    case OP_INSTALL_BY_REPAIR:
      event = LE_RPInstallVersion;
      break;
    default:
      break;
  }
  if (event) m_backend.ReportEvent(event, m_newVersion, EventDelivery::Wait);
}

void ProgressDisplay::OnVersionCurrent(const char* text) {
  std::u16string version = WideOf(text);
  // An empty or missing version shows a fixed placeholder text.
  if (version.empty()) version = u"未知";
  SetLabel(IDC_CURRENT_VERSION_CAPTION, u"当前版本:");
  m_currentVersion = version;
  SetLabel(IDC_CURRENT_VERSION, m_currentVersion);
}

void ProgressDisplay::OnRepairFileStep(int step, int index) {
  // Each file counts four steps. With 10 files, index 3 at step 1 gives 9 of 40 steps done, and
  // step 3 of the last file gives 39 of 40.
  double done = (static_cast<double>(index) - 1) * 4 + step;
  double percent = PercentOf(done, static_cast<double>(m_repairFileCount) * 4);
  ShowPercent(percent);
  SetLabel(IDC_COUNTER_CAPTION, u"文   件:");
  SetLabel(IDC_COUNTER, CountText(index, m_repairFileCount));
  ReportProgress(percent, RepairRunProgressEvent());
}

void ProgressDisplay::OnRepairFileName(const char* path) {
  // Cut in UTF-16: a trail byte of a two-byte character may equal the backslash.
  std::u16string name = WideOf(path);
  size_t slash = name.rfind(u'\\');
  // Only the part after the last backslash is kept; a path without one shows whole.
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  SetStatus(u"修复文件:  " + name);
  m_view.InvalidateLabel(IDC_STATUS);
}

void ProgressDisplay::OnInstallDownloadedSize(const char* text) {
  m_installCompletedBytes = ParseByteText(text);
  double percent = PercentOf(m_installCompletedBytes, m_installTotalBytes);
  m_view.SetProgressPos(BarPositionOf(percent));
  SetLabel(IDC_PROGRESS_CAPTION, u"当前进度:");
  SetLabel(IDC_PROGRESS_TEXT,
           PercentWithSizesText(percent, SizeText(m_installCompletedBytes), SizeText(m_installTotalBytes)));
  ReportProgress(percent, LE_CPDownPage);
  SetLabel(IDC_COUNTER_CAPTION, u"剩余时间");
  double left = m_installTotalBytes - m_installCompletedBytes;
  // An estimate is made only with a speed of at least 1 and bytes still left; otherwise the
  // counter is blanked. For example, 50000000 bytes left at 2500000 per second gives 20 seconds.
  if (m_speed >= 1 && left > 0) {
    m_remainingSeconds = left / m_speed;  // shown by the next tick
  } else {
    SetLabel(IDC_COUNTER, u"");
  }
}

// Restarts the engine's update from cleared counters and labels. The bar, the version labels and
// the install counts stay as they were.
void ProgressDisplay::OnPatchUpdateStart() {
  SetStatus(u"开始更新文件");
  SetLabel(IDC_SPEED_CAPTION, u"");
  SetLabel(IDC_SPEED, u"");
  SetLabel(IDC_PROGRESS_TEXT, u"0%");
  SetLabel(IDC_COUNTER_CAPTION, u"");
  SetLabel(IDC_COUNTER, u"");
  m_engineFileTotal = 0;
  m_engineFileIndex = 0;
  m_repairFileCount = 0;
  m_patchTotalBytes = 0;
  m_patchDownloadedBytes = 0;
  m_patchFileCount = 0;
  m_patchFileIndex = 0;
  m_downloadReceived = 0;
  m_downloadTotal = 0;
}

bool ProgressDisplay::OnTimer(uint32_t timerId) {
  if (timerId != IDT_REMAINING_TIME) return false;
  // Without a speed there is no estimate and no division by zero; the tick still counts as
  // handled.
  if (m_speed <= 0) return true;
  // Uses the install's running figure. For example, 100000000 total with 40000000 received at
  // 2000000 per second gives 30 seconds.
  m_remainingSeconds = (m_installTotalBytes - m_installReceivedNow) / m_speed;
  // A zero, negative or not-a-number estimate leaves the labels as they were.
  if (!(m_remainingSeconds > 0)) return true;
  SetLabel(IDC_COUNTER_CAPTION, u"剩余时间");
  SetLabel(IDC_COUNTER, RemainingTimeText(m_remainingSeconds));
  double percent = PercentOf(m_installReceivedNow, m_installTotalBytes);
  SetLabel(IDC_PROGRESS_TEXT,
           PercentWithSizesText(percent, SizeText(m_installReceivedNow), SizeText(m_installTotalBytes)));
  return true;
}
