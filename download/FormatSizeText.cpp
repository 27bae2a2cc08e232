/*
 * Picks the largest 1024-based unit the count reaches and prints it with one decimal. Counts below
 * 1024, negative ones included, print as plain integers.
 */
#include "download/FormatSizeText.h"

#include <cinttypes>
#include <cstdio>

std::string FormatSizeText(int64_t bytes) {
  constexpr int64_t kKilo = 1024;
  constexpr int64_t kMega = kKilo * 1024;
  constexpr int64_t kGiga = kMega * 1024;
  constexpr int64_t kTera = kGiga * 1024;
  char text[64];
  double value = static_cast<double>(bytes);
  if (bytes < kKilo) {
    std::snprintf(text, sizeof text, "%" PRId64, bytes);
  } else if (bytes < kMega) {
    // Example: 1536 is at least kKilo and below kMega, so 1536 / 1024 = 1.5 prints as "1.5K".
    std::snprintf(text, sizeof text, "%.1fK", value / kKilo);
  } else if (bytes < kGiga) {
    std::snprintf(text, sizeof text, "%.1fM", value / kMega);
  } else if (bytes < kTera) {
    std::snprintf(text, sizeof text, "%.1fG", value / kGiga);
  } else {
    std::snprintf(text, sizeof text, "%.1fT", value / kTera);
  }
  return text;
}
