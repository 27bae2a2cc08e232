/*
 * Helpers that turn byte counts, counts and seconds into the progress labels' texts and the bar's
 * position. Each one maps zero, negative or non-finite input to a fixed value, so a label never
 * shows NaN and the bar stays within 1 to 100.
 */
#include "launcher/ui/ProgressTexts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "download/FormatSizeText.h"

double PercentOf(double part, double whole) {
  if (whole == 0) return 0;
  double percent = part / whole * 100;
  return std::isfinite(percent) ? percent : 0;
}

int BarPositionOf(double percent) {
  if (!(percent >= 1)) return 1;  // below the range, and not-a-number
  if (percent >= 100) return 100;
  // Truncates rather than rounds: 37.9 gives position 37.
  return static_cast<int>(percent);
}

std::u16string AsciiText(const std::string& text) {
  // Each char becomes one char16_t, so only ASCII text comes through unchanged.
  return std::u16string(text.begin(), text.end());
}

std::u16string PercentText(double percent) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%%", percent);
  return AsciiText(text);
}

std::u16string PercentWithSizesText(double percent, const std::string& doneSize, const std::string& totalSize) {
  char text[160];
  std::snprintf(text, sizeof text, "%.2f%%(%sB/%sB)", percent, doneSize.c_str(), totalSize.c_str());
  return AsciiText(text);
}

std::string SizeText(double bytes) {
  // Zero, negative and NaN all format as zero. The cap at 9e18 stays below the int64_t maximum
  // (about 9.22e18), so the cast below cannot overflow.
  if (!(bytes > 0)) return FormatSizeText(0);
  if (bytes >= 9.0e18) return FormatSizeText(INT64_C(9000000000000000000));
  return FormatSizeText(static_cast<int64_t>(bytes));
}

std::u16string CountText(int index, int count) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", index, count);
  return AsciiText(text);
}

std::u16string RemainingTimeText(double seconds) {
  long total = 0;
  if (seconds >= 1e15) {
    total = 1000000000000000L;
  } else if (seconds > 0) {
    // Truncates: 3725.9 seconds becomes 3725, shown as 01:02:05.
    total = static_cast<long>(seconds);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (total / 3600) % 24, (total / 60) % 60, total % 60);
  return AsciiText(text);
}

double ParseByteText(const char* text) {
  double value = 0;
  // Exactly one value must convert; "inf" or "nan", which %lf accepts, also fall back to 0.
  if (!text || std::sscanf(text, "%lf", &value) != 1 || !std::isfinite(value)) return 0;
  return value;
}
