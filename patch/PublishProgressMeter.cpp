/*
 * Keeps one PublishProgress under a mutex. Begin resets it and Add advances it from any thread.
 * The callback gets the state at most once per 200 ms, plus once when a phase completes. Without a
 * callback, both calls do nothing.
 */
#include "patch/PublishProgressMeter.h"

#include <utility>

namespace {

// Often enough for a live display, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kReportEvery(200);

}  // namespace

PublishProgressMeter::PublishProgressMeter(std::function<void(const PublishProgress&)> callback)
    : m_callback(std::move(callback)) {}

void PublishProgressMeter::Begin(const char* phase, int64_t total) {
  if (!m_callback) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Resetting clears done and secondsLeft left over from the previous phase.
  m_state = PublishProgress();
  m_state.phase = phase;
  m_state.total = total;
  m_start = m_lastReport = std::chrono::steady_clock::now();
  m_callback(m_state);
}

void PublishProgressMeter::Add(int64_t units) {
  if (!m_callback || units <= 0) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_state.done += units;
  const auto now = std::chrono::steady_clock::now();
  const bool finished = m_state.done >= m_state.total;
  // Reaching the total is always reported, even inside the interval, so the display ends at the
  // full count.
  if (!finished && now - m_lastReport < kReportEvery) return;
  m_lastReport = now;
  const double elapsed = std::chrono::duration<double>(now - m_start).count();
  // The estimate scales elapsed time by the remaining work: 25 of 100 units done in 10 s gives 10
  // × 75 / 25 = 30 s left.
  m_state.secondsLeft =
      finished ? 0 : elapsed * static_cast<double>(m_state.total - m_state.done) / static_cast<double>(m_state.done);
  m_callback(m_state);
}
