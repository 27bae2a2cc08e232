#include "tools/qmpublish/ProgressPrinter.h"

#include <memory>
#include <string>

#include "tools/console/ProgressLine.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {

std::function<void(const PublishProgress&)> MakeProgressPrinter() {
  // One progress line per phase, so that each phase's time left is estimated from its own pace.
  struct Shown {
    std::string phase;
    std::unique_ptr<console::ProgressLine> line;
  };
  auto shown = std::make_shared<Shown>();
  return [shown](const PublishProgress& p) {
    const std::string phase = p.phase;
    const bool packages = phase == "packages";
    if (!shown->line || shown->phase != phase) {
      if (shown->line) shown->line->Clear();
      // Building a step or a page is long work: its progress also goes into logs.
      shown->line = std::make_unique<console::ProgressLine>(StderrProgressLine(true));
      shown->phase = phase;
    }
    console::ProgressState state;
    state.fraction = p.total > 0 ? static_cast<double>(p.done) / static_cast<double>(p.total) : 1.0;
    state.stage = packages ? "writing packages" : "preparing files";
    if (packages) {
      state.position = std::to_string(p.done) + "/" + std::to_string(p.total);
    } else {
      state.doneBytes = p.done;
      state.totalBytes = p.total;
    }
    shown->line->Update(state);
    if (p.done >= p.total) {
      shown->line->Note("qmpublish: " + state.stage + ": done");
      shown->line.reset();
    }
  };
}

}  // namespace qmpublish
