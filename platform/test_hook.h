// Kill points for crash tests. When the environment variable QM_KILL_AT names a point, the
// process kills itself with SIGKILL the moment it reaches that point, as a power cut or a
// "kill -9" would stop it: no destructor, no flush, no clean-up. "name:N" stops at the N-th time
// the point is reached (counted per process). Without the variable nothing happens; the
// variable is a test hook and no user setting; a build with -DQM_KILL_POINTS=OFF leaves the
// points out altogether.
#pragma once

namespace platform {

void KillPoint(const char* name);

}  // namespace platform
