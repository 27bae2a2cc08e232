#include "common/telemetry/EventReport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/telemetry/EventRecord.h"
#include "common/telemetry/EventUpload.h"

namespace {

std::mutex g_pendingMutex;
std::condition_variable g_pendingChanged;
int g_pending = 0;

}  // namespace

void ReportEvent(const std::u16string& name, const std::u16string& parameter) {
  std::u16string record = BuildEventRecord(name, parameter);
  for (int attempt = 0; attempt < kEventUploadAttempts; ++attempt) {
    if (UploadEvent(u"adevent", record)) return;
  }
}

void ReportEventAsync(const std::u16string& name, const std::u16string& parameter) {
  {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    ++g_pending;
  }
  std::thread([name, parameter] {
    ReportEvent(name, parameter);
    // Notified under the lock: once a waiter sees the count reach zero the program may end and
    // destroy the condition variable, so this thread must be done with it by then.
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    --g_pending;
    g_pendingChanged.notify_all();
  }).detach();
}

bool WaitForPendingReports(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(g_pendingMutex);
  return g_pendingChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_pending == 0; });
}
