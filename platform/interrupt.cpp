/*
 * Turns SIGINT and SIGTERM into ordinary calls: they are blocked in the calling thread, and a
 * detached thread collects them with sigwait and passes each number to onInterrupt.
 */
#include "platform/interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace platform {

void WatchInterrupts(std::function<void(int signal)> onInterrupt) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals, onInterrupt = std::move(onInterrupt)] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) == 0) onInterrupt(received);
    }
  }).detach();
}

}  // namespace platform
