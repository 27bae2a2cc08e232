// A file size limit for the test process (RLIMIT_FSIZE) while the object lives: writes past the
// limit fail (EFBIG) as on a full disk, instead of raising SIGXFSZ, which is ignored meanwhile.
// The limit is process-wide: a test sets it only around the code that should meet it.
//
//   qmtest::ScopedFileSizeLimit full(100000);
//   ASSERT_TRUE(full.ok());
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace qmtest {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  bool ok() const { return ok_; }

 private:
  struct rlimit previous_ {};
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace qmtest
