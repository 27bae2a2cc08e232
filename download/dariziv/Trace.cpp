#include "download/dariziv/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/trace_channel.h"

namespace DARIZIV {

namespace {
constexpr size_t kHeaderSize = 4;
// The announced length counts 9 bytes besides the text; the bytes after the terminator are zeros.
constexpr size_t kLengthExtra = 9;
}  // namespace

void Trace(int segment, int level, const char* format, ...) {
  char text[kTraceMaxText + 1];
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  if (written < 0) return;
  size_t length = std::strlen(text);
  std::vector<char> message(length + kLengthExtra, '\0');
  message[0] = 1;
  message[1] = static_cast<char>(segment);
  message[2] = static_cast<char>(level);
  std::memcpy(message.data() + kHeaderSize, text, length);
  platform::SendToTitledListener(kTraceTitle, message.data(), message.size());
}

}  // namespace DARIZIV
