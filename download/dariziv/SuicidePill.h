// The request that ends the worker running it: its Execute throws SuicideException, which the
// worker loop catches to leave. SuicideException is no std::exception, so a request that catches
// those cannot swallow it.
#pragma once

#include "download/dariziv/CThreadRequest.h"

namespace DARIZIV {

class SuicideException {};

class SuicidePill : public CThreadRequest {
 public:
  void Execute(uint32_t) override { throw SuicideException(); }
};

}  // namespace DARIZIV
