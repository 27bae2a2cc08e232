// The main window's logic without the toolkit: the current operation, the progress display,
// the flow, the start button and the other commands. The window forwards its notifications,
// commands, timer ticks and tray clicks here.
#pragma once

#include <cstdint>

#include "launcher/ui/GameStarter.h"
#include "launcher/ui/LauncherBackend.h"
#include "launcher/ui/LauncherFlow.h"
#include "launcher/ui/LauncherIds.h"
#include "launcher/ui/LauncherView.h"
#include "launcher/ui/OperationState.h"
#include "launcher/ui/ProgressDisplay.h"
#include "launcher/ui/WindowCommands.h"
#include "platform/message_window.h"

class LauncherController {
 public:
  LauncherController(LauncherView& view, LauncherBackend& backend)
      : progress_(view, backend, operation_),
        flow_(view, backend, operation_, progress_),
        starter_(view, backend),
        commands_(view, backend, operation_, flow_) {}

  void OnInitDialog(platform::WindowHandle mainWindow) { flow_.OnInitDialog(mainWindow); }
  // A notification of the procedures or the patch engine; false when it is none of them.
  bool OnNotification(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    return flow_.Handle(message, wParam, lParam) || progress_.Handle(message, wParam, lParam);
  }
  bool OnCommand(int commandId) {
    if (commandId == IDC_START_BUTTON) {
      starter_.OnStartButton();
      return true;
    }
    return commands_.OnCommand(commandId);
  }
  bool OnTimer(uint32_t timerId) { return progress_.OnTimer(timerId); }
  void OnTrayNotify(uint32_t mouseEvent) { commands_.OnTrayNotify(mouseEvent); }

  LauncherOperation Operation() const { return operation_.Get(); }
  const OperationState& Operations() const { return operation_; }
  ProgressDisplay& Progress() { return progress_; }
  GameStarter& Starter() { return starter_; }

 private:
  OperationState operation_;
  ProgressDisplay progress_;
  LauncherFlow flow_;
  GameStarter starter_;
  WindowCommands commands_;
};
