#include "tools/qmpublish/ProgressPrinter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace qmpublish {
namespace {

std::string DurationText(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[64];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld s", s);
  }
  return text;
}

std::string AmountText(const PublishProgress& p) {
  char text[96];
  if (std::string(p.phase) == "packages") {
    std::snprintf(text, sizeof text, "%lld of %lld packages", static_cast<long long>(p.done),
                  static_cast<long long>(p.total));
  } else {
    std::snprintf(text, sizeof text, "%.0f of %.0f MiB", static_cast<double>(p.done) / 1048576.0,
                  static_cast<double>(p.total) / 1048576.0);
  }
  return text;
}

}  // namespace

std::function<void(const PublishProgress&)> MakeProgressPrinter() {
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  return [last](const PublishProgress& p) {
    const auto now = std::chrono::steady_clock::now();
    const bool finished = p.done >= p.total;
    // A phase's start says nothing yet; its end is always worth a line.
    if (p.done == 0 && !finished) {
      *last = now;
      return;
    }
    if (!finished && now - *last < std::chrono::seconds(2)) return;
    *last = now;
    const double percent = p.total > 0 ? 100.0 * static_cast<double>(p.done) / static_cast<double>(p.total) : 100.0;
    std::string line = "qmpublish: " + std::string(p.phase) + " " + std::to_string(static_cast<int>(percent)) + "% (" +
                       AmountText(p) + ")";
    if (finished) {
      line += ", done";
    } else if (p.secondsLeft >= 0) {
      line += ", about " + DurationText(p.secondsLeft) + " left";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  };
}

}  // namespace qmpublish
