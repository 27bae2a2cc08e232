/*
 * Keeps the current operation and a last reported percent for each operation; Set zeros them all.
 */
#include "launcher/ui/OperationState.h"

#include <cmath>

void OperationState::Set(LauncherOperation operation) {
  m_current = operation;
  m_lastReported.fill(0);
}

bool OperationState::TakeReportStep(double percent) {
  // Ready has no progress events.
  if (m_current < 0 || m_current >= static_cast<int>(m_lastReported.size())) return false;
  int& last = m_lastReported[m_current];
  if (!(percent >= last + kReportStep)) return false;  // also false for not-a-number
  // Huge percents are clamped before the int cast. For example, 27.9 after a last value of 15
  // stores 27.
  last = percent >= 1e9 ? 1000000000 : static_cast<int>(std::trunc(percent));
  return true;
}

int OperationState::LastReported(LauncherOperation operation) const {
  if (operation < 0 || operation >= static_cast<int>(m_lastReported.size())) return 0;
  return m_lastReported[operation];
}
