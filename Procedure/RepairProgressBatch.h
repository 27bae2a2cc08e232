// Collects the files a repair run finds intact and reports them to the window together
// (NM_REPAIR_FILES_CHECKED) instead of three synchronous notifications each: verifying an intact
// client is bound by these round trips to the window's thread, not by the checksums. A batch is
// sent when a file needs more than the check, at the end, and at least every 100 ms, so the
// window stays as live as a person can see.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/notifications/Notifications.h"

class RepairProgressBatch {
 public:
  using Sender = std::function<void(const RepairFilesChecked&)>;
  explicit RepairProgressBatch(Sender send);

  // File index (1-based, following the one added before, if any) was found intact.
  void Add(int32_t index, const std::string& path);
  // Sends what was collected, if anything.
  void Flush();

 private:
  Sender m_send;
  int32_t m_firstIndex = 0;
  std::vector<std::string> m_paths;
  std::chrono::steady_clock::time_point m_since;
};
