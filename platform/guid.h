// GUID creation: random GUIDs and time-based (sequential) UUIDs.
#pragma once

#include <cstdint>

namespace platform {

// The system's GUID layout; Data4[2..7] of a sequential UUID is its node (hardware) field.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};

bool CreateGuid(Guid* guid);
bool CreateSequentialUuid(Guid* guid);

}  // namespace platform
