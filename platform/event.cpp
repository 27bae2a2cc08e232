/*
 * Builds an event and a counting semaphore on a mutex and a condition variable. Each wait checks
 * its predicate under the mutex, so spurious wake-ups are absorbed.
 */
#include "platform/event.h"

#include <chrono>

namespace platform {

void Event::Set() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_signalled = true;
  if (m_manual) {
    // A manual-reset event lets every waiter through. An automatic one wakes a single waiter,
    // which clears the flag in Wait.
    m_cv.notify_all();
  } else {
    m_cv.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_signalled = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  auto ready = [this] { return m_signalled; };
  if (timeoutMs == kInfinite) {
    m_cv.wait(lock, ready);
  } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  // The waiter that consumes an automatic signal clears it under the lock, so each Set lets one
  // Wait return true.
  if (!m_manual) m_signalled = false;
  return true;
}

bool Semaphore::Release(long count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // With count 2 and maximum 3, Release(2) returns false and leaves the count at 2.
  if (count <= 0 || m_count + count > m_maximum) return false;
  m_count += count;
  // All waiters are woken because the added count may let several of them through.
  m_cv.notify_all();
  return true;
}

bool Semaphore::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  auto ready = [this] { return m_count > 0; };
  if (timeoutMs == kInfinite) {
    m_cv.wait(lock, ready);
  } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  --m_count;
  return true;
}

}  // namespace platform
