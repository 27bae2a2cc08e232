// Shared pieces of the segmented downloader's tests.
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "../DownloadTestFixture.h"
#include "../NotifyWindowThread.h"
#include "download/CAutoDownload_DariZiv.h"

namespace qmtest {

// Polls until done() holds; false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  // The steady clock keeps changes to the wall clock from shortening or lengthening the wait, and
  // done() is always checked before the deadline, so a condition met just in time still counts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Polling every 2 ms means the default 5000 ms allows roughly 2500 checks without spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline std::vector<DownloadNotification> ProgressOf(const std::vector<DownloadNotification>& all) {
  std::vector<DownloadNotification> progress;
  for (const auto& n : all) {
    // The original order is kept, so callers can compare the positions of successive progress
    // entries.
    if (n.message == DOWNLOAD_MSG_PROGRESS) progress.push_back(n);
  }
  return progress;
}

}  // namespace qmtest
