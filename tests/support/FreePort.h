// A loopback TCP port no one listens on at the moment of asking, for a server a test or bench
// starts as a separate program (nginx, PostgreSQL, qmeventlog).
#pragma once

namespace qmtest {

// -1 when the system gives none.
int FreeLoopbackPort();

}  // namespace qmtest
