/*
 * Turns the two settings into options, clamping connections to 1..16 and raising any threshold
 * below 1 MiB to 1 MiB.
 */
#include "download/transfer/SegmentOptions.h"

#include <algorithm>

SegmentOptions SegmentOptions::FromSettings(int connections, int64_t thresholdMiB) {
  SegmentOptions options;
  options.connections = std::clamp(connections, 1, kMaxConnections);
  options.threshold = std::max<int64_t>(thresholdMiB, 1) * 1024 * 1024;
  return options;
}
