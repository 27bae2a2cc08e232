// The delta tool over xdelta3 (VCDIFF), run as Debian's xdelta3 program with default settings.
// The program is found where the delta runs (beside this program, then on PATH); when it is
// missing, the run log says so and the call fails like any failure of the tool.
#pragma once

#include <string>

#include "patch/RvPatcher.h"

class RvPatcher_xdelta : public RvPatcher {
 public:
  // The process-wide instance, made on first use and never destroyed. The tool is not run twice
  // at once: only the active procedure's worker uses it.
  static RvPatcher_xdelta* Instance();

  // The xdelta3 program this machine has now, or empty when there is none.
  static std::string FindTool();
  // The run log's words for a missing tool: which program, and how to install it.
  static std::string MissingToolText();

  int GetType() override;
  int MakeDelta(const std::string& source, const std::string& target, const std::string& delta) override;
  int ApplyDelta(const std::string& source, const std::string& delta, const std::string& target) override;
};
