// Events (manual or automatic reset) and counting semaphores, waited on with a time-out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFF;

class Event {
 public:
  Event(bool manualReset, bool initiallySignalled) : manual_(manualReset), signalled_(initiallySignalled) {}
  void Set();
  void Reset();
  // True when the event was signalled within the time-out (0: just test; kInfinite: no limit).
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool signalled_;
};

class Semaphore {
 public:
  Semaphore(long initial, long maximum) : count_(initial), maximum_(maximum) {}
  // False when the count would pass the maximum (the count is then unchanged).
  bool Release(long count = 1);
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  long count_;
  long maximum_;
};

}  // namespace platform
