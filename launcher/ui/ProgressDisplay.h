// Turns the progress notifications into the texts of the main window's labels, the position of
// its progress bar and the progress events, and keeps the install's remaining time with the
// one-second timer. Everything runs on the window's thread.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/ui/LauncherBackend.h"
#include "launcher/ui/LauncherView.h"
#include "launcher/ui/OperationState.h"
#include "platform/message_window.h"

class ProgressDisplay {
 public:
  ProgressDisplay(LauncherView& view, LauncherBackend& backend, OperationState& operation)
      : m_view(view), m_backend(backend), m_operation(operation) {}

  // Handles a progress or patch-engine display notification; false for any other message.
  bool Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  // The remaining-time timer; false for other timers.
  bool OnTimer(uint32_t timerId);

  // Empties every label and zeroes the repair-run, game-patch and current-download counters;
  // the install's byte counts, the speed and the remaining time are kept.
  void ClearTexts();
  void SetStatus(const std::u16string& text);
  void StopRemainingTimeTimer();
  // Lets the next install download start the timer again (a retried install).
  void AllowTimerRestart() { m_timerStarted = false; }

  // Read by tests and the screenshots.
  double RemainingSeconds() const { return m_remainingSeconds; }
  const std::u16string& CurrentVersion() const { return m_currentVersion; }
  const std::u16string& NewVersion() const { return m_newVersion; }

 private:
  void SetLabel(int labelId, const std::u16string& text) { m_view.SetLabelText(labelId, text); }
  void ShowPercent(double percent);
  // The percentage event rule for the current operation's progress event (none: nullptr).
  void ReportProgress(double percent, const char* eventName);
  const char* RepairRunProgressEvent() const;

  void OnSpeed(platform::WParam wParam, platform::LParam lParam);
  void OnVersionNew(const char* text);
  void OnVersionCurrent(const char* text);
  void OnRepairFileStep(int step, int index);
  void OnRepairFileName(const char* path);
  void OnInstallDownloadedSize(const char* text);
  void OnPatchUpdateStart();

  LauncherView& m_view;
  LauncherBackend& m_backend;
  OperationState& m_operation;

  int32_t m_repairFileCount = 0;
  double m_patchTotalBytes = 0;
  double m_patchDownloadedBytes = 0;
  int32_t m_patchFileCount = 0;
  int32_t m_patchFileIndex = 0;
  int32_t m_downloadReceived = 0;
  int32_t m_downloadTotal = 0;
  double m_installTotalBytes = 0;
  double m_installCompletedBytes = 0;
  double m_installReceivedNow = 0;
  int32_t m_installPackageCount = 0;
  int32_t m_speed = 0;
  double m_remainingSeconds = 0;
  bool m_timerStarted = false;
  // Patch engine: files of the step in progress and the running position; packages to unpack.
  int32_t m_engineFileTotal = 0;
  int32_t m_engineFileIndex = 0;
  int32_t m_pageCount = 0;
  int32_t m_pageIndex = 0;
  std::u16string m_currentVersion;
  std::u16string m_newVersion;
};
