/*
 * Converts between the raw bytes of the carried-file table and InfoRecord values, and fetches the
 * table from the carried resources.
 */
#include "installer/InfoTable.h"

#include <cstring>

#include "installer/CarriedResources.h"

std::vector<InfoRecord> ParseInfoTable(const std::string& table) {
  std::vector<InfoRecord> records;
  // Only whole records count: a 600-byte table yields 2 records and its last 72 bytes are dropped.
  const size_t count = table.size() / kInfoRecordSize;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = reinterpret_cast<const unsigned char*>(table.data()) + i * kInfoRecordSize;
    InfoRecord info;
    // The id is assembled byte by byte as little-endian, so bytes 01 02 00 00 give 0x0201 whatever
    // the host's byte order.
    info.resourceId = static_cast<uint32_t>(record[0]) | static_cast<uint32_t>(record[1]) << 8 |
                      static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[3]) << 24;
    // A path field without its terminating zero ends with the field.
    const char* path = reinterpret_cast<const char*>(record + 4);
    const void* zero = std::memchr(path, 0, kInfoPathSize);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - path) : kInfoPathSize;
    info.relativePath.assign(path, length);
    records.push_back(std::move(info));
  }
  return records;
}

std::string SerializeInfoTable(const std::vector<InfoRecord>& records) {
  std::string table;
  for (const InfoRecord& info : records) {
    char record[kInfoRecordSize] = {};
    for (int b = 0; b < 4; ++b) record[b] = static_cast<char>((info.resourceId >> (8 * b)) & 0xFF);
    // At most 259 path bytes are copied into a zeroed record, so every written path field keeps a
    // terminating zero followed by zero padding.
    std::memcpy(record + 4, info.relativePath.data(), std::min(info.relativePath.size(), kInfoPathSize - 1));
    table.append(record, kInfoRecordSize);
  }
  return table;
}

bool ReadInfoTable(const CarriedResources& resources, std::vector<InfoRecord>* records) {
  std::string table;
  // When the table is missing, the output vector is left untouched.
  if (!resources.Find(kInfoTableId, kInfoTableType, &table)) return false;
  *records = ParseInfoTable(table);
  return true;
}
