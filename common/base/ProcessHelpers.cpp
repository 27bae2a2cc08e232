#include "common/base/ProcessHelpers.h"

// Takes the first process the platform search returns; among several matches, that search's order
// decides.
platform::ProcessId OpenProcessByName(const std::string& exeName, const std::string& insideFolder) {
  std::vector<platform::ProcessId> found = platform::FindProcessesByExeName(exeName, insideFolder);
  return found.empty() ? 0 : found.front();
}
