// Counts the work of a publishing run as its workers finish pieces of it and tells the caller's
// progress callback, one call at a time, with the time left estimated from the pace so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "patch/PatchStepBuilder.h"

class PublishProgressMeter {
 public:
  explicit PublishProgressMeter(std::function<void(const PublishProgress&)> callback);

  // Starts a phase of total units (bytes or packages); the pace is measured from here.
  void Begin(const char* phase, int64_t total);
  // units more are done (any thread).
  void Add(int64_t units);

 private:
  std::function<void(const PublishProgress&)> m_callback;
  std::mutex m_mutex;
  PublishProgress m_state;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastReport;
};
