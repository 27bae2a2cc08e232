// A delta tool: makes and applies binary deltas between two versions of a file.
#pragma once

#include <string>

class RvPatcher {
 public:
  virtual int GetType() = 0;
  // Writes a delta container (delta marker and delta) turning source into target.
  // 0 success; 3 a path is empty; 2 the tool failed; 4 the delta file cannot be opened;
  // 7 it cannot be read or written completely.
  virtual int MakeDelta(const std::string& source, const std::string& target, const std::string& delta) = 0;
  // Applies a plain delta (marker already removed) to source, writing target. 0 success; 2 failure.
  virtual int ApplyDelta(const std::string& source, const std::string& delta, const std::string& target) = 0;
  virtual ~RvPatcher() = default;
};
