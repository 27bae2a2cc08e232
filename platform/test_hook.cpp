/*
 * Matches a point's name against QM_KILL_AT, optionally counts its hits, and then sends SIGKILL to
 * its own process.
 */
#include "platform/test_hook.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace platform {

void KillPoint(const char* name) {
#ifndef QM_KILL_POINTS
  static_cast<void>(name);
#else
  // Read once per process, so later changes to the variable have no effect.
  static const char* const wanted = std::getenv("QM_KILL_AT");
  if (!wanted || !*wanted) return;
  const char* colon = std::strrchr(wanted, ':');
  // The last colon splits the name from the count: "flush:3" gives a name length of 5.
  const size_t nameLength = colon ? static_cast<size_t>(colon - wanted) : std::strlen(wanted);
  if (std::strlen(name) != nameLength || std::strncmp(name, wanted, nameLength) != 0) return;
  long hit = 1;
  if (colon) {
    static std::mutex mutex;
    static std::map<std::string, long> hits;
    std::lock_guard<std::mutex> lock(mutex);
    hit = ++hits[name];
    if (hit != std::strtol(colon + 1, nullptr, 10)) return;
  }
  ::kill(::getpid(), SIGKILL);
  ::pause();
#endif
}

}  // namespace platform
