#include "common/base/ProcessHelpers.h"

platform::ProcessId OpenProcessByName(const std::string& exeName) {
  std::vector<platform::ProcessId> found = platform::FindProcessesByExeName(exeName);
  return found.empty() ? 0 : found.front();
}
