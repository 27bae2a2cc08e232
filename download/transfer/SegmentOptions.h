// How a big file is fetched: over how many connections at once, from which size on.
#pragma once

#include <cstdint>

struct SegmentOptions {
  static constexpr int kMaxConnections = 16;
  static constexpr int kDefaultConnections = 8;
  static constexpr int64_t kDefaultThreshold = 16 * 1024 * 1024;

  // 1: one connection from one base, as a plain download.
  int connections = 1;
  // Files of at least this many bytes are split; smaller ones take one connection.
  int64_t threshold = kDefaultThreshold;

  // The options from the two launcher.ini values, each clamped to what works: connections in
  // 1..16, a threshold of at least 1 MiB.
  static SegmentOptions FromSettings(int connections, int64_t thresholdMiB);
};
