/*
 * Draws a console progress line from ProgressState updates. Each Update reads the clock, lets
 * Measure refresh the speed and time-left estimates, then either redraws the live line in place or
 * prints a plain line. The live line is redrawn at most every 100 ms, and a plain line is printed
 * only when the percent enters a new tenth. In both modes a stage change shows a line at once.
 * Note and Clear use m_drawn to erase a live line before other output goes to the same stream.
 */
#include "tools/console/ProgressLine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace console {
namespace {

uint64_t SteadyMilliseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// kRedrawMs limits live redraws; kSpeedWindowMs is the interval over which the speed is measured
// from the bytes moved.
constexpr uint64_t kRedrawMs = 100;
constexpr uint64_t kSpeedWindowMs = 2000;
// Time left is not guessed before the work has run this long and moved this far.
constexpr uint64_t kEstimateAfterMs = 1500;
constexpr double kEstimateAfterFraction = 0.01;

}  // namespace

// Columns below 20 are raised to 20. A null clock falls back to the steady clock in milliseconds.
ProgressLine::ProgressLine(FILE* out, bool live, int columns, Clock clock)
    : m_out(out),
      m_live(live),
      m_columns(std::max(columns, 20)),
      m_clock(clock ? std::move(clock) : SteadyMilliseconds) {}

std::string ProgressLine::Mebibytes(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
  return text;
}

std::string ProgressLine::Duration(double seconds) {
  // The value is rounded to whole seconds and negatives count as 0: 512.4 gives "8:32", and 3723
  // gives "1:02:03".
  long total = static_cast<long>(std::lround(std::max(seconds, 0.0)));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::string ProgressLine::Format(const ProgressState& state, double bytesPerSecond, double secondsLeft) {
  char percent[16];
  const double clamped = std::min(std::max(state.fraction, 0.0), 1.0);
  // The percent is clamped to 0–1 and truncated, not rounded, so 0.999 shows as " 99%", padded to
  // three digits.
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(clamped * 100));
  std::string text = percent;
  if (!state.stage.empty()) text += "  " + state.stage;
  if (!state.position.empty()) text += " " + state.position;
  if (state.totalBytes > 0) {
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "%.1f/%.1f MiB", static_cast<double>(state.doneBytes) / 1048576.0,
                  static_cast<double>(state.totalBytes) / 1048576.0);
    text += std::string("  ") + bytes;
  }
  // The speed is cut to whole bytes per second before it is shown in MiB, e.g. 1572864.7 shows as
  // "1.5 MiB/s".
  if (bytesPerSecond >= 0) text += "  " + Mebibytes(static_cast<int64_t>(bytesPerSecond)) + "/s";
  if (secondsLeft >= 0) text += "  " + Duration(secondsLeft) + " left";
  return text;
}

void ProgressLine::Measure(const ProgressState& state, uint64_t now) {
  // A start fraction of -1 marks the first call, which fixes the starting time and fraction and
  // the first speed sample.
  if (m_startFraction < 0) {
    m_startTime = now;
    m_startFraction = state.fraction;
    m_sampleTime = now;
    m_sampleBytes = state.doneBytes;
  }
  // A drop in doneBytes resets the sample, so the next speed window does not produce a negative
  // figure.
  if (state.doneBytes < m_sampleBytes) m_sampleBytes = state.doneBytes;  // a new transfer began
  if (now - m_sampleTime >= kSpeedWindowMs) {
    // Example: 4 MiB more over 2000 ms gives 4194304 * 1000 / 2000 = 2097152 bytes per second (2.0
    // MiB/s).
    m_speed = static_cast<double>(state.doneBytes - m_sampleBytes) * 1000.0 / static_cast<double>(now - m_sampleTime);
    m_sampleTime = now;
    m_sampleBytes = state.doneBytes;
  }
  const double moved = state.fraction - m_startFraction;
  const uint64_t elapsed = now - m_startTime;
  // Example: 30 s after a start at 0.1, with the fraction now 0.4, the time left is 30 * 0.6 / 0.3
  // = 60 s. Until both thresholds are met, the last estimate is kept, or -1 if there is none.
  if (elapsed >= kEstimateAfterMs && moved >= kEstimateAfterFraction) {
    m_secondsLeft = static_cast<double>(elapsed) / 1000.0 * (1.0 - state.fraction) / moved;
  }
}

void ProgressLine::Update(const ProgressState& state) {
  if (!m_out) return;
  const uint64_t now = m_clock();
  Measure(state, now);
  // The speed is left out unless the state carries byte totals.
  const double speed = state.totalBytes > 0 ? m_speed : -1;
  const bool newStage = state.stage != m_lastStage;
  m_lastStage = state.stage;
  if (m_live) {
    // A stage change, or no line on screen yet, always redraws; otherwise redraws come at least
    // 100 ms apart.
    if (!newStage && m_drawn && now - m_lastDraw < kRedrawMs) return;
    m_lastDraw = now;
    Draw(Format(state, speed, m_secondsLeft));
    return;
  }
  // The tenth is the clamped fraction times 10, cut down: 0.37 gives 3, and only 1.0 gives 10.
  const int tenth = static_cast<int>(std::min(std::max(state.fraction, 0.0), 1.0) * 10);
  if (!newStage && tenth == m_lastTenth) return;
  m_lastTenth = tenth;
  std::fprintf(m_out, "%s\n", Format(state, speed, m_secondsLeft).c_str());
  std::fflush(m_out);
}

void ProgressLine::Draw(const std::string& text) {
  // The text is cut to one column less than the width, e.g. 79 characters for 80 columns.
  std::string shown = text.substr(0, static_cast<size_t>(m_columns - 1));
  // Carriage return, the line, then erase whatever a longer earlier line left to the right.
  std::fprintf(m_out, "\r%s\x1b[K", shown.c_str());
  std::fflush(m_out);
  m_drawn = true;
}

void ProgressLine::Note(const std::string& line) {
  if (!m_out) return;
  // Clear also resets m_drawn, so the next Update redraws at once below the note without waiting
  // out the 100 ms.
  Clear();
  std::fprintf(m_out, "%s\n", line.c_str());
  std::fflush(m_out);
}

void ProgressLine::Clear() {
  // m_drawn is set only by Draw, so in plain mode there is never anything to erase.
  if (!m_out || !m_drawn) return;
  std::fputs("\r\x1b[K", m_out);
  std::fflush(m_out);
  m_drawn = false;
}

}  // namespace console
