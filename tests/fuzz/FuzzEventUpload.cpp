// The event log service's parser of an upload body.
#include <cstdint>
#include <string>

#include "tools/eventlog/EventUploadParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  UploadedEvent event;
  std::string error;
  if (ParseEventUpload(body, &event, &error)) {
    if (event.name.empty()) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();  // every refusal gives its reason
  }
  return 0;
}
