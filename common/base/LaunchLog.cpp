/*
 * Each message is formatted once, handed to the installed echo or printed to standard output, then
 * appended with a timestamp to "Launch.log" in the current folder. The echo pointer is atomic, so
 * SetLaunchLogEcho may swap it while workers are logging.
 */
#include "common/base/LaunchLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"

namespace {
std::atomic<LaunchLogEcho> g_echo{nullptr};
}  // namespace

void SetLaunchLogEcho(LaunchLogEcho echo) {
  g_echo = echo;
}

void WriteLaunchLog(const char* format, ...) {
  char message[1024];
  std::memset(message, 0, sizeof message);
  va_list args;
  va_start(args, format);
  // A longer message is cut to 1023 bytes; vsnprintf always leaves the terminating zero.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);

  // Loaded once into a local, so a concurrent change cannot swap the pointer between the test and
  // the call.
  if (LaunchLogEcho echo = g_echo.load()) {
    echo(message);
  } else {
    std::printf("%s\n", message);
    std::fflush(stdout);
  }

  platform::FileHandle file = platform::OpenFile("Launch.log", "a");
  // Creating the file is the fallback when appending fails; if both fail the line is lost but was
  // still echoed.
  if (!file) file = platform::OpenFile("Launch.log", "w");
  if (!file) return;
  platform::LocalTime now = platform::Now();
  // One formatted write per line, so that concurrent writers never split a line.
  char line[1100];
  // The 15-byte prefix, a message of at most 1023 bytes and the line end fit in 1100 bytes.
  int length = std::snprintf(line, sizeof line, "[%02d_%02d:%02d:%02d]: %s\n", now.day, now.hour, now.minute,
                             now.second, message);
  if (length > 0) std::fwrite(line, 1, static_cast<size_t>(length), file.get());
}
