// Ctrl-C (SIGINT) and SIGTERM delivered to an ordinary thread instead of a signal handler, so
// that a console tool can say what it leaves behind and end cleanly.
#pragma once

#include <functional>

namespace platform {

// Blocks SIGINT and SIGTERM in the calling thread and every thread it starts afterwards (call it
// first in main), and starts a thread that calls onInterrupt(signal number) for each one that
// arrives. The callback runs on that thread; it may end the process.
void WatchInterrupts(std::function<void(int signal)> onInterrupt);

constexpr int kInterruptSignal = 2;  // SIGINT: the exit status of an interrupted tool is 128 + 2

}  // namespace platform
