// A unit of work for CThreadPool. The pool runs Execute on one of its workers and then deletes
// the request.
#pragma once

#include <cstdint>

namespace DARIZIV {

class CThreadRequest {
 public:
  // threadId: the number of the worker that runs the request (1 for the first).
  virtual void Execute(uint32_t threadId) = 0;
  // Virtual, so that the pool's delete runs the destructor of the request's own class.
  virtual ~CThreadRequest() = default;
};

}  // namespace DARIZIV
