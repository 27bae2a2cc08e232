// Millisecond tick count, pauses and the local time.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start on a monotonic clock; wraps around every 49.7 days.
uint32_t TickCount();
void SleepMs(uint32_t milliseconds);

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalTime Now();

}  // namespace platform
