/*
 * Exercises the launcher's settings readers. WantsDirect3D12 is tested against values in the
 * game's current-user registry key, and ReadRegValueText against value types and its buffer limit.
 * The integer cache kept in a temp-folder file is tested with the ini switches and the URLs that
 * fall back to QM_UPDATE_SERVER_BASE. SetSetting writes a value and records a fatal failure when
 * the registry write fails.
 */
#include <gtest/gtest.h>

#include "build_config.h"
#include "common/base/LauncherConfig.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "support/ScratchDir.h"

namespace {

using platform::RegValue;

void SetSetting(const char* name, const RegValue& value) {
  ASSERT_TRUE(platform::RegWriteValue(platform::Hive::CurrentUser, GameRegistryKey(), name, value));
}

TEST(LauncherConfig, WantsDirect3D12OnlyForAnExactNineteen) {
  const char* kDlss = "UserSettingType_DLSS_h2296658573";
  const char* kRay = "UserSettingType_RayTracing_h205829675";
  struct Case {
    const char* name;
    RegValue value;
    bool wanted;
  } cases[] = {
      {kDlss, RegValue::FromDword(19), true},    {kRay, RegValue::FromBinary({'1', '9', 0}), true},
      {kDlss, RegValue::FromText(u"19"), true},  {kDlss, RegValue::FromText(u"19 "), false},
      {kRay, RegValue::FromText(u"019"), false}, {kDlss, RegValue::FromDword(20), false},
  };
  EXPECT_FALSE(WantsDirect3D12());  // no key at all
  // Both names are deleted before each case, so only the one value set decides the result: a DWORD
  // 19, the bytes '1','9',0 and the text "19" count, while a trailing blank, a leading zero or 20
  // do not.
  for (const Case& c : cases) {
    platform::RegDeleteValue(platform::Hive::CurrentUser, GameRegistryKey(), kDlss);
    platform::RegDeleteValue(platform::Hive::CurrentUser, GameRegistryKey(), kRay);
    SetSetting(c.name, c.value);
    EXPECT_EQ(WantsDirect3D12(), c.wanted) << c.name << " " << c.value.data.size();
  }
}

TEST(LauncherConfig, ReadRegValueTextByType) {
  std::string text = "unchanged";
  EXPECT_EQ(ReadRegValueText("nothing", "SOFTWARE\\Nowhere", text), -1);
  EXPECT_EQ(text, "unchanged");
  // Returns seen here: 4 for a DWORD, 3 for binary data, -1 for a missing or oversized value, and
  // on -1 the text is left as it was; -5 stored unsigned comes back as "-5".
  SetSetting("n", RegValue::FromDword(static_cast<uint32_t>(-5)));
  EXPECT_EQ(ReadRegValueText("n", GameRegistryKey(), text), 4);
  EXPECT_EQ(text, "-5");
  // Read into a 256-byte buffer: a value that fills it is read, a longer one is not.
  SetSetting("full", RegValue::FromBinary(std::vector<uint8_t>(256, 'z')));
  EXPECT_EQ(ReadRegValueText("full", GameRegistryKey(), text), 3);
  EXPECT_EQ(text, std::string(256, 'z'));
  // 257 and 300 bytes both exceed the 256-byte buffer, so each is refused and text keeps its old
  // value.
  for (size_t size : {257, 300}) {
    text = "unchanged";
    SetSetting("long", RegValue::FromBinary(std::vector<uint8_t>(size, 'z')));
    EXPECT_EQ(ReadRegValueText("long", GameRegistryKey(), text), -1) << size;
    EXPECT_EQ(text, "unchanged") << size;
  }
  text = "unchanged";
  // 200 UTF-16 characters take 400 bytes, more than the buffer holds, so this text value is
  // refused too.
  SetSetting("long text", RegValue::FromText(std::u16string(200, u'9')));
  EXPECT_EQ(ReadRegValueText("long text", GameRegistryKey(), text), -1);
  EXPECT_EQ(text, "unchanged");
}

// The test expects no cache entry at its start; an absent entry reads as 0, and deleting
// qmTempCacheFile from the temp folder brings back 0.
TEST(LauncherConfig, CacheFileRemembersTheDeclinedPromptUntilDeleted) {
  EXPECT_EQ(ReadCacheInt(u"QM_VC_Install_type", u"QMLauncher_GH_Loacl"), 0);
  EXPECT_TRUE(WriteCacheInt(u"QM_VC_Install_type", u"QMLauncher_GH_Loacl", 1));
  EXPECT_EQ(ReadCacheInt(u"QM_VC_Install_type", u"QMLauncher_GH_Loacl"), 1);
  EXPECT_TRUE(platform::PathExists(platform::TempFolder() + "qmTempCacheFile"));
  platform::DeleteFile(platform::TempFolder() + "qmTempCacheFile");
  EXPECT_EQ(ReadCacheInt(u"QM_VC_Install_type", u"QMLauncher_GH_Loacl"), 0);
}

TEST(LauncherConfig, DebugSwitchAndUrlFallbacks) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  // No launcher.ini exists yet in the scratch folder, so the update URL falls back and the debug
  // switch reads 0.
  EXPECT_EQ(ReadUpdateUrl(), QM_UPDATE_SERVER_BASE);
  EXPECT_EQ(ReadIniInt(u".\\launcher.ini", u"debug", u"debug"), 0);
  struct Case {
    const char* debugValue;
    int expected;
  } cases[] = {{"1", 1}, {"1abc", 1}, {"2", 2}, {"yes", 0}};
  for (const Case& c : cases) {
    qmtest::WriteFile(dir / "launcher.ini", std::string("[debug]\r\ndebug=") + c.debugValue +
                                                "\r\n[update]\r\nupdateUrl=http://mirror/GH/PCOB\r\n"
                                                "[repaire]\r\nrepaireUrl=\r\n");
    EXPECT_EQ(ReadIniInt(u".\\launcher.ini", u"debug", u"debug"), c.expected) << c.debugValue;
  }
  EXPECT_EQ(ReadUpdateUrl(), "http://mirror/GH/PCOB");
  EXPECT_EQ(ReadRepaireUrl(), QM_UPDATE_SERVER_BASE);  // empty counts as absent
  // The written file has no [install] section, so the install URL falls back as well.
  EXPECT_EQ(ReadInstallUrl(), QM_UPDATE_SERVER_BASE);
}

}  // namespace
