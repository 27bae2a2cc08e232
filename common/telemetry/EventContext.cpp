/*
 * Holds one process-wide event context, built from the defaults on first use. It is replaced and
 * read under one mutex, so each reader gets a whole copy.
 */
#include "common/telemetry/EventContext.h"

#include <mutex>

#include "build_config.h"
#include "common/telemetry/Attribution.h"
#include "common/telemetry/DeviceId.h"

namespace {
std::mutex g_mutex;
EventContext& Current() {
  // A function-local static, so the defaults are built on the first Set or Get call.
  static EventContext context = EventContext::Default();
  return context;
}
}  // namespace

EventContext EventContext::Default() {
  EventContext context;
  context.localTime = platform::Now;
  context.deviceId = GetDeviceId;
  context.attribution = GetAttributionText;
  context.serviceBase = QM_EVENT_LOG_BASE;
  return context;
}

void SetEventContext(const EventContext& context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Current() = context;
}

EventContext GetEventContext() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Returned by value, so callers run the context's functions outside the lock.
  return Current();
}
