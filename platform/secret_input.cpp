/*
 * Prompts on the controlling terminal and reads one line with echo off, restoring the terminal's
 * settings before returning.
 */
#include "platform/secret_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool ReadSecretFromTerminal(const std::string& prompt, std::string* secret) {
  // The terminal device bypasses any redirection of standard input and output.
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  termios saved{};
  const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  ssize_t ignored = ::write(fd, prompt.data(), prompt.size());
  secret->clear();
  char c = 0;
  bool ok = false;
  // Reading ends at the first CR or LF; end of input before one fails the call.
  while (::read(fd, &c, 1) == 1) {
    if (c == '\n' || c == '\r') {
      ok = true;
      break;
    }
    secret->push_back(c);
  }
  if (isTerminal) ::tcsetattr(fd, TCSAFLUSH, &saved);
  // The Enter key was not echoed, so a newline ends the prompt line.
  ignored = ::write(fd, "\n", 1);
  (void)ignored;
  ::close(fd);
  return ok && isTerminal;
}

}  // namespace platform
