#include "launcher/ui/OperationState.h"

#include <cmath>

void OperationState::Set(LauncherOperation operation) {
  current_ = operation;
  lastReported_.fill(0);
}

bool OperationState::TakeReportStep(double percent) {
  // Ready has no progress events.
  if (current_ < 0 || current_ >= static_cast<int>(lastReported_.size())) return false;
  int& last = lastReported_[current_];
  if (!(percent >= last + kReportStep)) return false;  // also false for not-a-number
  last = percent >= 1e9 ? 1000000000 : static_cast<int>(std::trunc(percent));
  return true;
}

int OperationState::LastReported(LauncherOperation operation) const {
  if (operation < 0 || operation >= static_cast<int>(lastReported_.size())) return 0;
  return lastReported_[operation];
}
