// The device identifier: made once per user account and kept in the game's registry key, so
// that both programs report the same one.
#pragma once

#include <string>

// Registry value that holds the identifier (binary, ASCII bytes, no terminator).
constexpr const char* kDeviceIdValueName = "deviceid_h1602965840";

// The stored identifier; created and stored first when the value is missing or empty.
std::u16string GetDeviceId();
// "UNITYPC", 0x02, the machine hash, 0x02, a new GUID (85 characters with every piece).
std::u16string MakeDeviceId();
// A new GUID as 36 lower-case characters without braces; empty when none can be made.
std::u16string NewGuidText();
