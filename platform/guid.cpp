#include "platform/guid.h"

#include <uuid/uuid.h>

namespace platform {
namespace {

// A UUID's bytes are big-endian fields in the order of the GUID layout.
void FromBytes(const uuid_t bytes, Guid* guid) {
  guid->data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  guid->data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid->data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid->data4[i] = bytes[8 + i];
}

}  // namespace

bool CreateGuid(Guid* guid) {
  uuid_t bytes;
  uuid_generate_random(bytes);
  FromBytes(bytes, guid);
  return !uuid_is_null(bytes);
}

bool CreateSequentialUuid(Guid* guid) {
  uuid_t bytes;
  uuid_generate_time(bytes);
  FromBytes(bytes, guid);
  return !uuid_is_null(bytes);
}

}  // namespace platform
