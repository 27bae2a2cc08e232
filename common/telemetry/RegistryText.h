// Text values of the game's registry key below the current user, where both programs keep the
// device identifier and the campaign tag.
#pragma once

#include <string>

#include "common/base/LauncherConfig.h"  // GameRegistryKey: "SOFTWARE\\Orvex\\铁原"

constexpr int REG_SZ_TYPE = 1;      // wide text with its terminating zero
constexpr int REG_BINARY_TYPE = 3;  // raw bytes

// Reads a value of at most 256 bytes. A binary value is decoded from code page 936, any other
// type is taken as wide text. Returns the value's type, or -1 (text unchanged) when the key or
// value cannot be read.
int ReadRegText(const std::string& valueName, const std::string& keyPath, std::u16string* text);

// Writes a REG_SZ value as wide text with its terminator, or a REG_BINARY value as the text's
// UTF-8 bytes without a terminator; creates the key when needed.
bool WriteRegValue(const std::string& valueName, const std::u16string& text, int type, const std::string& keyPath);
