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
      : m_progress(view, backend, m_operation),
        m_flow(view, backend, m_operation, m_progress),
        m_starter(view, backend),
        m_commands(view, backend, m_operation, m_flow) {}

  void OnInitDialog(platform::WindowHandle mainWindow) { m_flow.OnInitDialog(mainWindow); }
  // A notification of the procedures or the patch engine; false when it is none of them.
  bool OnNotification(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    return m_flow.Handle(message, wParam, lParam) || m_progress.Handle(message, wParam, lParam);
  }
  bool OnCommand(int commandId) {
    if (commandId == IDC_START_BUTTON) {
      m_starter.OnStartButton();
      return true;
    }
    return m_commands.OnCommand(commandId);
  }
  bool OnTimer(uint32_t timerId) { return m_progress.OnTimer(timerId); }
  void OnTrayNotify(uint32_t mouseEvent) { m_commands.OnTrayNotify(mouseEvent); }

  LauncherOperation Operation() const { return m_operation.Get(); }
  const OperationState& Operations() const { return m_operation; }
  ProgressDisplay& Progress() { return m_progress; }
  GameStarter& Starter() { return m_starter; }

 private:
  OperationState m_operation;
  ProgressDisplay m_progress;
  LauncherFlow m_flow;
  GameStarter m_starter;
  WindowCommands m_commands;
};
