// Events (manual or automatic reset) and counting semaphores, waited on with a time-out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFF;

class Event {
 public:
  Event(bool manualReset, bool initiallySignalled) : m_manual(manualReset), m_signalled(initiallySignalled) {}
  void Set();
  void Reset();
  // True when the event was signalled within the time-out (0: just test; kInfinite: no limit).
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_manual;
  bool m_signalled;
};

class Semaphore {
 public:
  Semaphore(long initial, long maximum) : m_count(initial), m_maximum(maximum) {}
  // False when the count would pass the maximum (the count is then unchanged).
  bool Release(long count = 1);
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  long m_count;
  long m_maximum;
};

}  // namespace platform
