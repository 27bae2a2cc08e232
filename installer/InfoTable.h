// The carried-file table: packed records of 264 bytes, no header and no count.
//
//   offset 0, 4 bytes    resource id of the carried file (little-endian; low 16 bits used)
//   offset 4, 260 bytes  path below the install root, code page 936, zero-terminated and padded
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CarriedResources;

constexpr size_t kInfoRecordSize = 264;
constexpr size_t kInfoPathSize = 260;

struct InfoRecord {
  uint32_t resourceId = 0;
  std::string relativePath;  // up to its first zero byte, at most 260 bytes

  uint16_t ResourceId16() const { return static_cast<uint16_t>(resourceId & 0xFFFF); }
};

// Every whole record of the table, in order; a remainder shorter than a record is ignored.
std::vector<InfoRecord> ParseInfoTable(const std::string& table);
// The table as the build writes it into the program.
std::string SerializeInfoTable(const std::vector<InfoRecord>& records);

// Finds the table (id 188, type "InFo") among the resources. False when it is missing; an empty
// table gives true and no records.
bool ReadInfoTable(const CarriedResources& resources, std::vector<InfoRecord>* records);
