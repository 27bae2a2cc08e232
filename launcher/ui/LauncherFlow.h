// The main window's flow from one procedure to the next: what each start and result
// notification shows, which event it reports, which procedure runs next, the failure prompts
// and the restart after a self-patch.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/ui/LauncherBackend.h"
#include "launcher/ui/LauncherView.h"
#include "launcher/ui/OperationState.h"
#include "launcher/ui/ProgressDisplay.h"
#include "platform/message_window.h"

class LauncherFlow {
 public:
  LauncherFlow(LauncherView& view, LauncherBackend& backend, OperationState& operation, ProgressDisplay& progress)
      : view_(view), backend_(backend), operation_(operation), progress_(progress) {}

  // The window's initialisation once its controls are in place: the start event, the repair
  // flag of the command line, empty texts, and the self-patch.
  void OnInitDialog(platform::WindowHandle mainWindow);
  // Handles a start, result, status or patch-engine flow notification; false for others.
  bool Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam);

  // Game repair (operation OP_GAME_REPAIR) or install by repair (OP_INSTALL_BY_REPAIR). When the
  // manager refuses the start, the operation the window followed before is restored.
  bool StartRepair(LauncherOperation operation);

 private:
  void ChooseNextStep();
  void StartUpdateCheck();
  void BecomeReady();
  void RestartLauncher();
  void OfferRepairAfterUpdateFailure();
  void OfferInstallByRepair();
  void OfferInstallRetry();
  void CloseWindow();
  void Report(const char* name, const std::u16string& parameter, EventDelivery delivery) {
    backend_.ReportEvent(name, parameter, delivery);
  }

  void OnSelfPatchFailure(uint32_t message);
  void OnGamePatchFailure(uint32_t message);
  void OnGameRepairFailure(uint32_t message);
  void OnInstallResult(uint32_t message);

  LauncherView& view_;
  LauncherBackend& backend_;
  OperationState& operation_;
  ProgressDisplay& progress_;
  bool repairRequested_ = false;
  bool closed_ = false;
};
