// The current operation and, per operation, the percentage at which its progress event was last
// reported: progress events go out in steps of at least ten points.
#pragma once

#include <array>

#include "launcher/ui/LauncherOperation.h"

class OperationState {
 public:
  LauncherOperation Get() const { return m_current; }
  // Setting the operation always starts every operation's reporting from 0 again.
  void Set(LauncherOperation operation);
  // True when percent is at least ten points above the current operation's last reported
  // percent; the last reported percent then becomes its integer part.
  bool TakeReportStep(double percent);
  int LastReported(LauncherOperation operation) const;

 private:
  static constexpr int kReportStep = 10;
  LauncherOperation m_current = OP_SELF_UPDATE;
  std::array<int, 5> m_lastReported{};
};
