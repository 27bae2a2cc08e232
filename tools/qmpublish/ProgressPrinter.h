// The publisher's progress on standard error while a patch step or install page is built: the
// phase, how far it is and the time left, at most every two seconds and once at each phase's end.
#pragma once

#include <functional>

#include "patch/PatchStepBuilder.h"

namespace qmpublish {

std::function<void(const PublishProgress&)> MakeProgressPrinter();

}  // namespace qmpublish
