// The pieces that identify the machine: the network adapter address, the disk serial number
// and their hash.
#pragma once

#include <string>

// Six pairs of upper-case hexadecimal digits joined by "-" (17 characters): the first network
// adapter's address, or else the node field of a sequential UUID; empty when neither exists.
std::string GetMacText();
// The same with the adapters read from a folder laid out like /sys/class/net.
std::string GetMacTextFrom(const std::string& sysClassNet);
// The first disk serial number whose cleaned text begins with a letter or digit, at most 1023
// bytes; returns its length, 0 (and an empty text) when no disk yields one.
int GetDiskSerial(std::string* serial);
// Drops spaces and zero bytes anywhere, then leading characters that are not letters or digits
// (and, each time one is dropped, trailing ones too).
std::string CleanSerialText(const std::string& text);
// SHA-1 (lower-case hex) of the adapter address followed by the disk serial; empty when both
// are empty.
std::u16string GetMachineHash();
std::u16string MachineHashOf(const std::string& macText, const std::string& diskSerial);
