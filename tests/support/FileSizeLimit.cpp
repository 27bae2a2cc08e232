/*
 * Lowers only the soft RLIMIT_FSIZE while ignoring SIGXFSZ, and on destruction restores both the
 * limit and the handler, but only if the constructor's setrlimit succeeded.
 */
#include "FileSizeLimit.h"

#include <csignal>

namespace qmtest {

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) return;
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = previous_;
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  if (!ok_) std::signal(SIGXFSZ, previousHandler_);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!ok_) return;
  ::setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace qmtest
