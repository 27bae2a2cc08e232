// Where an event record takes its time and identity from, and where it is uploaded. The
// programs use the defaults; tests fix the clock, the identity and the service address.
#pragma once

#include <functional>
#include <string>

#include "platform/clock.h"

struct EventContext {
  std::function<platform::LocalTime()> localTime;
  std::function<std::u16string()> deviceId;
  std::function<std::u16string()> attribution;
  std::string serviceBase;  // event log service base address, no trailing slash

  // The local clock, the registry identity (GetDeviceId, GetAttributionText) and the built-in
  // service base QM_EVENT_LOG_BASE.
  static EventContext Default();
};

// Replaces the context of every later record and upload (thread-safe).
void SetEventContext(const EventContext& context);
EventContext GetEventContext();
