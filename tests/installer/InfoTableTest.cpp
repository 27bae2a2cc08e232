// Reading the carried-file table.
#include <gtest/gtest.h>

#include <map>

#include "installer/CarriedResources.h"
#include "installer/InfoTable.h"

namespace {

// Builds one kInfoRecordSize-byte record: the id as four little-endian bytes from offset 0 (189
// gives BD 00 00 00), then the path from offset 4, with the rest zero. When unterminated, the
// whole path field is filled with 'x', so no zero byte ends it.
std::string Record(uint32_t id, const std::string& path, bool terminated = true) {
  std::string record(kInfoRecordSize, '\0');
  for (int b = 0; b < 4; ++b) record[b] = static_cast<char>((id >> (8 * b)) & 0xFF);
  record.replace(4, path.size(), path);
  if (!terminated) record.replace(4, kInfoPathSize, std::string(kInfoPathSize, 'x'));
  return record;
}

// Lookups go through CarriedResourceKey, so a stored entry is found under any id and type that
// produce the same key.
class MapResources : public CarriedResources {
 public:
  std::map<std::string, std::string> items;
  bool Find(uint16_t id, const std::string& type, std::string* bytes) const override {
    auto it = items.find(CarriedResourceKey(id, type));
    if (it == items.end()) return false;
    *bytes = it->second;
    return true;
  }
};

}  // namespace

TEST(InfoTable, ReadsWholeRecordsInOrder) {
  const std::string table = Record(189, "Launcher\\GameInfo.ini") + Record(0x000100BE, "Launcher\\QMLauncher.exe") +
                            Record(193, "client\\Gearhollow_Data\\StreamingAssets\\cpsid");
  struct Case {
    std::string bytes;
    size_t count;
  } cases[] = {
      {"", 0},
      {table.substr(0, 263), 0},  // less than one record
      {table, 3},
      {table + std::string(100, 'z'), 3},  // a remainder shorter than a record is ignored
      {table.substr(0, 2 * 264 + 1), 2},
  };
  for (const Case& c : cases) {
    std::vector<InfoRecord> records = ParseInfoTable(c.bytes);
    ASSERT_EQ(records.size(), c.count) << c.bytes.size();
  }
  std::vector<InfoRecord> records = ParseInfoTable(table);
  EXPECT_EQ(records[0].resourceId, 189u);
  EXPECT_EQ(records[0].relativePath, "Launcher\\GameInfo.ini");
  // 0x000100BE keeps 0x00BE = 190 in its low 16 bits; the full id is kept in resourceId.
  EXPECT_EQ(records[1].ResourceId16(), 190);  // only the low 16 bits name the resource
  EXPECT_EQ(records[2].relativePath, "client\\Gearhollow_Data\\StreamingAssets\\cpsid");
  // Serializing the parsed records gives back the exact bytes, padding included.
  EXPECT_EQ(SerializeInfoTable(records), table);
}

TEST(InfoTable, APathWithoutItsTerminatorEndsWithItsField) {
  std::vector<InfoRecord> records = ParseInfoTable(Record(189, "", false) + Record(190, "next"));
  ASSERT_EQ(records.size(), 2u);
  // With no zero byte, the path takes all kInfoPathSize bytes, and the next record still starts at
  // the right offset.
  EXPECT_EQ(records[0].relativePath, std::string(kInfoPathSize, 'x'));
  EXPECT_EQ(records[1].relativePath, "next");
}

TEST(InfoTable, FoundByIdAndTypeWithoutRegardToCase) {
  MapResources resources;
  std::vector<InfoRecord> records;
  // Without an entry for id 188, reading fails. An empty entry succeeds with no records.
  EXPECT_FALSE(ReadInfoTable(resources, &records));
  resources.items[CarriedResourceKey(188, "INFO")] = "";
  EXPECT_TRUE(ReadInfoTable(resources, &records));
  EXPECT_TRUE(records.empty());
  // "info" makes the same key as "INFO", so this replaces the empty entry instead of adding one.
  resources.items[CarriedResourceKey(188, "info")] = Record(191, "Launcher\\repair.bat");
  ASSERT_TRUE(ReadInfoTable(resources, &records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].relativePath, "Launcher\\repair.bat");
  // Type names differ only in ASCII case; a code page 936 name keeps its bytes.
  EXPECT_EQ(CarriedResourceKey(190, "Launcher\\QMLauncher.exe"), CarriedResourceKey(190, "LAUNCHER\\QMLAUNCHER.EXE"));
  // The bytes after the lead byte 0xB4 differ only in ASCII case, yet the key does not fold them.
  EXPECT_NE(CarriedResourceKey(190, "a\xB4\x61"), CarriedResourceKey(190, "a\xB4\x41"));
  EXPECT_NE(CarriedResourceKey(190, "x"), CarriedResourceKey(191, "x"));
}
