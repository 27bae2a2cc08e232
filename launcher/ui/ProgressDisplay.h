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
      : view_(view), backend_(backend), operation_(operation) {}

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
  void AllowTimerRestart() { timerStarted_ = false; }

  // Read by tests and the screenshots.
  double RemainingSeconds() const { return remainingSeconds_; }
  const std::u16string& CurrentVersion() const { return currentVersion_; }
  const std::u16string& NewVersion() const { return newVersion_; }

 private:
  void SetLabel(int labelId, const std::u16string& text) { view_.SetLabelText(labelId, text); }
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

  LauncherView& view_;
  LauncherBackend& backend_;
  OperationState& operation_;

  int32_t repairFileCount_ = 0;
  double patchTotalBytes_ = 0;
  double patchDownloadedBytes_ = 0;
  int32_t patchFileCount_ = 0;
  int32_t patchFileIndex_ = 0;
  int32_t downloadReceived_ = 0;
  int32_t downloadTotal_ = 0;
  double installTotalBytes_ = 0;
  double installCompletedBytes_ = 0;
  double installReceivedNow_ = 0;
  int32_t installPackageCount_ = 0;
  int32_t speed_ = 0;
  double remainingSeconds_ = 0;
  bool timerStarted_ = false;
  // Patch engine: files of the step in progress and the running position; packages to unpack.
  int32_t engineFileTotal_ = 0;
  int32_t engineFileIndex_ = 0;
  int32_t pageCount_ = 0;
  int32_t pageIndex_ = 0;
  std::u16string currentVersion_;
  std::u16string newVersion_;
};
