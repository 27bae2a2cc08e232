// What the launcher's window logic asks of the window itself. The Qt main window implements it;
// tests record the calls. Every call may come from the window's own thread; the game start
// thread also sets the status, asks with the box and closes the window.
#pragma once

#include <cstdint>
#include <string>

class LauncherView {
 public:
  virtual ~LauncherView() = default;

  virtual void SetLabelText(int labelId, const std::u16string& text) = 0;
  // Repaints the artwork under a transparent label (its old text must disappear).
  virtual void InvalidateLabel(int labelId) = 0;
  // The progress bar clamps the position to its range 1 to 100.
  virtual void SetProgressPos(int position) = 0;
  virtual void EnableStartButton(bool enable) = 0;
  virtual void StartTimer(uint32_t timerId, uint32_t periodMs) = 0;
  virtual void StopTimer(uint32_t timerId) = 0;
  // The launcher's message box, owned by the window; returns the box's result.
  virtual int ShowBox(const std::u16string& title, const std::u16string& text, int layout) = 0;
  // Ends the window; the launcher then exits.
  virtual void CloseWindow() = 0;
  virtual void HideWindow() = 0;
  virtual void ShowWindow() = 0;
};
