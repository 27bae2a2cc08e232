// The delta tool over xdelta3 (VCDIFF), run as Debian's xdelta3 program with default settings.
#pragma once

#include <string>

#include "patch/RvPatcher.h"

class RvPatcher_xdelta : public RvPatcher {
 public:
  // The process-wide instance, made on first use and never destroyed. The tool is not run twice
  // at once: only the active procedure's worker uses it.
  static RvPatcher_xdelta* Instance();

  int GetType() override;
  int MakeDelta(const std::string& source, const std::string& target, const std::string& delta) override;
  int ApplyDelta(const std::string& source, const std::string& delta, const std::string& target) override;
};
