/*
 * Checks the registry layer, which stores typed values per hive in text files in the .reg export
 * format. Key and value names match without regard to case, and keys may contain code page 936
 * bytes. Concurrent writers to one key must all keep their values.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/registry.h"
#include "support/ScratchDir.h"

namespace {

using platform::Hive;
using platform::RegValue;

TEST(Registry, TypedValuesPersistInRegFiles) {
  const std::string key = "SOFTWARE\\Orvex\\\xCC\xFA\xD4\xAD";  // code page 936
  ASSERT_TRUE(platform::RegWriteValue(Hive::CurrentUser, key, "num", RegValue::FromDword(19)));
  ASSERT_TRUE(platform::RegWriteValue(Hive::CurrentUser, key, "bin", RegValue::FromBinary({'1', '9', 0})));
  ASSERT_TRUE(platform::RegWriteValue(Hive::CurrentUser, key, "text", RegValue::FromText(u"he said \"hi\" \\ 铁")));

  RegValue v;
  // Both the key path and the value name are matched without regard to case.
  ASSERT_TRUE(platform::RegReadValue(Hive::CurrentUser, "software\\orvex\\\xCC\xFA\xD4\xAD", "NUM", &v));
  EXPECT_EQ(v.type, platform::RegType::Dword);
  EXPECT_EQ(v.Dword(), 19u);
  ASSERT_TRUE(platform::RegReadValue(Hive::CurrentUser, key, "bin", &v));
  EXPECT_EQ(v.type, platform::RegType::Binary);
  EXPECT_EQ(v.data, (std::vector<uint8_t>{'1', '9', 0}));
  ASSERT_TRUE(platform::RegReadValue(Hive::CurrentUser, key, "text", &v));
  EXPECT_EQ(v.Text(), u"he said \"hi\" \\ 铁");
  // Each hive is separate, so a value under CurrentUser is not found under LocalMachine.
  EXPECT_FALSE(platform::RegReadValue(Hive::LocalMachine, key, "num", &v));
  EXPECT_FALSE(platform::RegReadValue(Hive::CurrentUser, key, "absent", &v));

  std::string file = qmtest::ReadFile(platform::RegistryFile(Hive::CurrentUser));
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00", 0), 0u);
  // A dword is written as eight hex digits, so 19 appears as 00000013.
  EXPECT_NE(file.find("\"num\"=dword:00000013"), std::string::npos) << file;
  // Binary data is written as comma-separated hex bytes, so '1', '9' and 0 appear as 31,39,00.
  EXPECT_NE(file.find("\"bin\"=hex:31,39,00"), std::string::npos) << file;

  EXPECT_TRUE(platform::RegKeyExists(Hive::CurrentUser, "SOFTWARE\\Orvex"));
  // Subkey names come back in code page 936 with the spelling they were written with.
  EXPECT_EQ(platform::RegListSubkeys(Hive::CurrentUser, "SOFTWARE\\Orvex"),
            std::vector<std::string>{"\xCC\xFA\xD4\xAD"});
  EXPECT_TRUE(platform::RegDeleteValue(Hive::CurrentUser, key, "num"));
  EXPECT_FALSE(platform::RegReadValue(Hive::CurrentUser, key, "num", &v));
}

// Four threads each write ten distinct names, v0 to v39, into one key. All 40 must survive, so no
// writer may overwrite the file with a copy that is missing another writer's value.
TEST(Registry, ConcurrentWritersLoseNoValue) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) {
        platform::RegWriteValue(Hive::LocalMachine, "SOFTWARE\\Test", "v" + std::to_string(t * 10 + i),
                                RegValue::FromDword(static_cast<uint32_t>(i)));
      }
    });
  }
  for (auto& w : writers) w.join();
  for (int n = 0; n < 40; ++n) {
    RegValue v;
    EXPECT_TRUE(platform::RegReadValue(Hive::LocalMachine, "SOFTWARE\\Test", "v" + std::to_string(n), &v)) << n;
  }
}

}  // namespace
