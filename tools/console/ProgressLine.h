// One progress line for long console work: overall percent, MiB done of the total, speed, time
// left and where the work stands ("package 3/5", "file 17/50"). On a terminal the line is redrawn
// in place (at most ten times a second); into a file or a pipe it is written as plain lines, one
// each time the percent passes a tenth or the stage changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace console {

struct ProgressState {
  double fraction = 0;     // of the whole job, 0 to 1
  int64_t doneBytes = 0;   // bytes of the job's transfer or work done so far
  int64_t totalBytes = 0;  // 0: no byte figures are shown
  std::string stage;       // "downloading", "installing"
  std::string position;    // "package 3/5"; may be empty
};

class ProgressLine {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds since any fixed moment
  // live: redraw one line in place (out is a terminal). columns bounds the live line. A null out
  // makes a line that shows nothing (for work too short to show progress for).
  ProgressLine(FILE* out, bool live, int columns = 80, Clock clock = nullptr);

  void Update(const ProgressState& state);
  // Prints a line of its own; the live line is drawn again below it at the next update.
  void Note(const std::string& line);
  // Removes the live line (before the tool's last words).
  void Clear();

  // The text of one progress line, given the measured speed (bytes per second, < 0: unknown)
  // and time left (seconds, < 0: unknown).
  static std::string Format(const ProgressState& state, double bytesPerSecond, double secondsLeft);
  static std::string Mebibytes(int64_t bytes);  // "12.3 MiB"
  static std::string Duration(double seconds);  // "0:09", "1:02:03"

 private:
  void Measure(const ProgressState& state, uint64_t now);
  void Draw(const std::string& text);

  FILE* m_out;
  bool m_live;
  int m_columns;
  Clock m_clock;
  bool m_drawn = false;  // a live line stands on the terminal
  uint64_t m_lastDraw = 0;
  std::string m_lastStage;
  int m_lastTenth = -1;
  // Speed over a window of recent samples; time left from the overall rate since the start.
  uint64_t m_startTime = 0;
  double m_startFraction = -1;
  uint64_t m_sampleTime = 0;
  int64_t m_sampleBytes = 0;
  double m_speed = -1;
  double m_secondsLeft = -1;
};

}  // namespace console
