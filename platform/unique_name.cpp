/*
 * Joins the process id and an atomic per-process counter, so concurrent calls get different texts.
 */
#include "platform/unique_name.h"

#include <unistd.h>

#include <atomic>

namespace platform {

std::string UniqueRunSuffix() {
  static std::atomic<unsigned long> counter{0};
  return std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter);
}

}  // namespace platform
