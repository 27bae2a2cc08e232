// The hardware address of the machine's network adapter.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

using HardwareAddress = std::array<uint8_t, 6>;

// The address of the first adapter that is not a loopback and has a non-zero six-byte address:
// adapters backed by a device come first, then virtual ones, each in interface-index order.
// sysClassNet is the folder to read (tests pass a folder of their own).
bool FirstAdapterAddress(HardwareAddress* address, const std::string& sysClassNet = "/sys/class/net");

}  // namespace platform
