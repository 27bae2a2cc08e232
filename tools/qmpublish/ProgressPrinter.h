// The publisher's progress on standard error while a patch step or install page is built, as
// the console tools show it (percent, amount, speed, time left), one line per phase.
#pragma once

#include <functional>

#include "patch/PatchStepBuilder.h"

namespace qmpublish {

std::function<void(const PublishProgress&)> MakeProgressPrinter();

}  // namespace qmpublish
