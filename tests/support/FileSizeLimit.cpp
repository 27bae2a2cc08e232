#include "FileSizeLimit.h"

#include <csignal>

namespace qmtest {

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0) return;
  m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = m_previous;
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  m_ok = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  if (!m_ok) std::signal(SIGXFSZ, m_previousHandler);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!m_ok) return;
  ::setrlimit(RLIMIT_FSIZE, &m_previous);
  std::signal(SIGXFSZ, m_previousHandler);
}

}  // namespace qmtest
