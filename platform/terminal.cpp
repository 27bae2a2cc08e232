/*
 * Checks a stream with isatty and reads its width with TIOCGWINSZ, falling back to 80 on null,
 * error or zero columns.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(FILE* stream) {
  return stream && ::isatty(::fileno(stream)) == 1;
}

int TerminalColumns(FILE* stream) {
  struct winsize size {};
  if (stream && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace platform
