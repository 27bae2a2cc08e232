// The main window's commands besides the start button: close or hide, repair, clearing the
// game's local cache, the store and community pages, and the tray icon's clicks.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/ui/LauncherBackend.h"
#include "launcher/ui/LauncherFlow.h"
#include "launcher/ui/LauncherView.h"
#include "launcher/ui/OperationState.h"

// The game engine's cache: the parent of the roaming application-data folder, then
// "LocalLow\\Unity\\Orvex_铁原" (code page 936).
std::string LocalCacheFolder();

class WindowCommands {
 public:
  WindowCommands(LauncherView& view, LauncherBackend& backend, OperationState& operation, LauncherFlow& flow)
      : m_view(view), m_backend(backend), m_operation(operation), m_flow(flow) {}

  // A command id as the window's command handler receives it; false for unknown ids.
  bool OnCommand(int commandId);
  // The tray icon's callback with the mouse event that happened over it.
  void OnTrayNotify(uint32_t mouseEvent);

  void OnClose();
  void OnRepair();
  void OnClearCache();

 private:
  LauncherView& m_view;
  LauncherBackend& m_backend;
  OperationState& m_operation;
  LauncherFlow& m_flow;
};
