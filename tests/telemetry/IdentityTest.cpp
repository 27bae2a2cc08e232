/*
 * Tests the identity parts of telemetry records: the device id kept under the game's registry key,
 * the attribution text taken from the campaign tag, the registry text helpers, and the machine
 * hash with its inputs, the adapter address and the disk serial, plus fresh GUIDs. SetUp deletes
 * the stored device id and campaign tag, so every fixture test starts as on a first run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "common/telemetry/Attribution.h"
#include "common/telemetry/DeviceId.h"
#include "common/telemetry/MachineIdentity.h"
#include "common/telemetry/RegistryText.h"
#include "platform/codepage.h"
#include "platform/guid.h"
#include "platform/registry.h"
#include "support/ScratchDir.h"

namespace {

using platform::Hive;
using platform::RegValue;

std::string Narrow(const std::u16string& text) {
  return platform::Utf16ToUtf8(text);
}

class IdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegDeleteValue(Hive::CurrentUser, GameRegistryKey(), kDeviceIdValueName);
    platform::RegDeleteValue(Hive::CurrentUser, GameRegistryKey(), kCampaignTagValueName);
  }
  static RegValue Stored(const char* name) {
    RegValue value;
    // A missing value fails the test and returns an empty RegValue.
    EXPECT_TRUE(platform::RegReadValue(Hive::CurrentUser, GameRegistryKey(), name, &value));
    return value;
  }
};

TEST_F(IdentityTest, DeviceIdIsCreatedOnceAndThenReadBack) {
  std::u16string first = GetDeviceId();
  std::u16string hash = GetMachineHash();
  // Example: "UNITYPC\x02" is 8 units, the hash 40, a separator 1 and the GUID 36, giving 85; an
  // empty hash gives 45.
  ASSERT_EQ(first.size(), hash.empty() ? 45u : 85u);
  std::regex shape(hash.empty() ? "UNITYPC\x02\x02[0-9a-f-]{36}" : "UNITYPC\x02[0-9a-f]{40}\x02[0-9a-f-]{36}");
  EXPECT_TRUE(std::regex_match(Narrow(first), shape)) << Narrow(first);
  // Offset 8 skips the prefix and its separator.
  EXPECT_EQ(first.substr(8, hash.size()), hash);

  // Stored as binary ASCII bytes without a terminator.
  RegValue stored = Stored(kDeviceIdValueName);
  EXPECT_EQ(stored.type, platform::RegType::Binary);
  EXPECT_EQ(std::string(stored.data.begin(), stored.data.end()), Narrow(first));

  // Later calls read the stored value back instead of making a new GUID.
  EXPECT_EQ(GetDeviceId(), first);
  EXPECT_EQ(GetDeviceId(), first);
}

TEST_F(IdentityTest, UnreadableOrEmptyValueIsReplacedByANewIdentifier) {
  std::u16string first = GetDeviceId();
  struct Case {
    const char* name;
    RegValue value;
  };
  // Both values count as unreadable, so GetDeviceId makes and stores a new identifier.
  const Case cases[] = {
      {"empty", RegValue::FromBinary({})},
      {"longer than 256 bytes", RegValue::FromBinary(std::vector<uint8_t>(300, 'A'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::RegWriteValue(Hive::CurrentUser, GameRegistryKey(), kDeviceIdValueName, c.value));
    std::u16string made = GetDeviceId();
    EXPECT_NE(made, first);                              // a new GUID even on the same machine
    // 49 = 8 + 40 + 1: everything up to the GUID.
    EXPECT_EQ(made.substr(0, 49), first.substr(0, 49));  // same prefix and machine hash
    // The replacement is stored: a further call returns it.
    EXPECT_EQ(GetDeviceId(), made);
  }
}

TEST_F(IdentityTest, AttributionTextComesFromTheCampaignTag) {
  // Empty because SetUp deleted the campaign tag.
  EXPECT_EQ(GetAttributionText(), u"");
  ASSERT_TRUE(WriteRegValue(kCampaignTagValueName, u"abc", REG_SZ_TYPE, GameRegistryKey()));
  EXPECT_EQ(GetAttributionText(),
            u"gclid\x02"
            u"abc");
  // An empty tag gives empty text, not "gclid\x02" alone.
  ASSERT_TRUE(WriteRegValue(kCampaignTagValueName, u"", REG_SZ_TYPE, GameRegistryKey()));
  EXPECT_EQ(GetAttributionText(), u"");
}

TEST_F(IdentityTest, RegistryTextReadsAndWritesBothTypes) {
  const std::string key = GameRegistryKey() + "\\Test";
  std::u16string text = u"unchanged";
  // -1 for a missing value, and the output is left untouched.
  EXPECT_EQ(ReadRegText("missing", key, &text), -1);
  EXPECT_EQ(text, u"unchanged");

  ASSERT_TRUE(WriteRegValue("wide", u"铁原 v1", REG_SZ_TYPE, key));
  RegValue wide;
  ASSERT_TRUE(platform::RegReadValue(Hive::CurrentUser, key, "wide", &wide));
  EXPECT_EQ(wide.type, platform::RegType::String);
  EXPECT_EQ(wide.data.size(), 2u * 6);  // five characters and the terminator
  EXPECT_EQ(ReadRegText("wide", key, &text), REG_SZ_TYPE);
  EXPECT_EQ(text, u"铁原 v1");

  // Binary values are read as code page 936 text.
  std::string gbk = platform::Utf16ToCp936(u"铁原");
  ASSERT_TRUE(platform::RegWriteValue(Hive::CurrentUser, key, "bytes",
                                      RegValue::FromBinary(std::vector<uint8_t>(gbk.begin(), gbk.end()))));
  // The binary bytes come back as REG_BINARY_TYPE, decoded from code page 936 into the same text.
  EXPECT_EQ(ReadRegText("bytes", key, &text), REG_BINARY_TYPE);
  EXPECT_EQ(text, u"铁原");

  // Writing as REG_BINARY_TYPE stores the text as single bytes with no terminator, as the device
  // id is stored.
  ASSERT_TRUE(WriteRegValue("ascii", u"UNITYPC\x02x", REG_BINARY_TYPE, key));
  RegValue ascii;
  ASSERT_TRUE(platform::RegReadValue(Hive::CurrentUser, key, "ascii", &ascii));
  EXPECT_EQ(std::string(ascii.data.begin(), ascii.data.end()), "UNITYPC\x02x");
}

TEST(MachineIdentity, HashCoversAddressThenSerial) {
  struct Case {
    const char* mac;
    const char* serial;
    const char16_t* hash;
  };
  // The second hash is the middle part of kDeviceId in EventReportTest; with both inputs empty the
  // hash is empty, which gives the 45-unit device id.
  const Case cases[] = {
      {"00-1A-2B-3C-4D-5E", "WD-WCC4N1234567", u"75f6522e3dc7e358840fa8486513f3bb0e29a633"},
      {"00-1A-2B-3C-4D-5E", "", u"7304cf1868d986995c3b596b473502ada2a50076"},
      {"", "ABC\xe5\xba\x8f\xe5\x88\x97", u"8a534e49ca9478b1ce521646d9c6c00b342c5bef"},
      {"", "", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(MachineHashOf(c.mac, c.serial), c.hash) << c.mac << "|" << c.serial;
}

TEST(MachineIdentity, SerialTextIsCleaned) {
  struct Case {
    std::string reported;
    const char* clean;
  };
  // Spaces and NUL bytes are removed anywhere and leading dashes are dropped; the commented cases
  // show when trailing characters go too.
  const Case cases[] = {
      {"WD-WCC4N1234567", "WD-WCC4N1234567"},
      {"  S3Z9NB0K 12345  ", "S3Z9NB0K12345"},
      {std::string("\0\0AB\0C", 6), "ABC"},
      {"--XY12--", "XY12"},
      {"-XY12-)", "XY12"},   // one leading drop also drops the trailing run
      {"XY12--", "XY12--"},  // trailing characters stay when nothing leads
      {"----", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanSerialText(c.reported), c.clean) << c.reported;
}

// The first adapter's address, or else the node field of a sequential UUID; six upper-case
// pairs joined by "-" either way.
TEST(MachineIdentity, MacTextIsTheAdapterAddressOrTheUuidNode) {
  qmtest::ScratchDir net;
  // The only adapter has an address of all zeros, which does not count, so the UUID fallback is
  // used.
  qmtest::WriteFile(net / "lo/address", "00:00:00:00:00:00\n");
  qmtest::WriteFile(net / "lo/type", "772\n");
  std::string fallback = GetMacTextFrom(net.path());  // no adapter with an address
  platform::Guid uuid;
  ASSERT_TRUE(platform::CreateSequentialUuid(&uuid));
  char node[18];
  // Bytes 2 to 7 of data4 as upper-case hex pairs; 17 characters plus the terminator fill
  // node[18].
  std::snprintf(node, sizeof node, "%02X-%02X-%02X-%02X-%02X-%02X", uuid.data4[2], uuid.data4[3], uuid.data4[4],
                uuid.data4[5], uuid.data4[6], uuid.data4[7]);
  EXPECT_EQ(fallback, node);

  qmtest::WriteFile(net / "eth0/address", "00:1a:2b:3c:4d:5e\n");
  qmtest::WriteFile(net / "eth0/type", "1\n");
  // An adapter with a real address now wins, its lower-case colon form turned into upper case with
  // dashes.
  qmtest::WriteFile(net / "eth0/ifindex", "2\n");
  EXPECT_EQ(GetMacTextFrom(net.path()), "00-1A-2B-3C-4D-5E");

  std::string mac = GetMacText();  // this machine: one or the other, in the same shape
  EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << mac;

  std::string serial = "stale";
  // The return value is the length of the serial text it leaves.
  int length = GetDiskSerial(&serial);
  EXPECT_EQ(length, static_cast<int>(serial.size()));
}

TEST(MachineIdentity, GuidTextIsNewEveryTime) {
  std::u16string a = NewGuidText();
  std::u16string b = NewGuidText();
  EXPECT_NE(a, b);
  // A random (version 4) GUID in lower case with dashes, and two calls give different text.
  EXPECT_TRUE(
      std::regex_match(Narrow(a), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << Narrow(a);
}

}  // namespace
