/*
 * Checks INI reading and writing in the manner of the profile functions. Names are matched without
 * regard to case, values are trimmed and unquoted, and numbers are read from their leading digits.
 * Writing changes only the targeted line or appends to the right place, and it saves the file as
 * UTF-16LE with a byte-order mark. The wide readers also accept plain code page 936 files.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "support/ScratchDir.h"

namespace {

// This file has CRLF line ends, spaces around a key and value, a quoted value, values that start
// with digits or have none, and the same key spelled differently in a second section.
const char kIni[] =
    "; comment line\r\n"
    "[Update]\r\n"
    "  UpdateUrl =  \"http://a/b\"  \r\n"
    "debug=1abc\r\n"
    "neg=-12\r\n"
    "word=yes\r\n"
    "[other]\r\n"
    "updateUrl=wrong\r\n";

// The text of a UTF-16LE file with its byte-order mark, as UTF-8.
std::string ReadUtf16File(const std::string& path) {
  std::string raw = qmtest::ReadFile(path);
  // The returned marker never matches an expected fragment, so a file without the mark fails
  // visibly.
  if (raw.compare(0, 2, "\xFF\xFE") != 0) return "<no byte-order mark>";
  std::u16string text;
  // Bytes are joined in pairs, low byte first, and a trailing odd byte is dropped.
  for (size_t i = 2; i + 1 < raw.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
  }
  return platform::Utf16ToUtf8(text);
}

TEST(Profile, ReadsLikeTheClassicProfileFunctions) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "t.ini", kIni);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"update", "updateurl", "http://a/b"},  // case-insensitive names, trimmed, quotes removed
      {"UPDATE", "missing", "dflt"},
      {"nosuch", "updateUrl", "dflt"},
      {"other", "updateUrl", "wrong"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::GetProfileString(c.section, c.key, "dflt", "t.ini", 260), c.expected) << c.section << c.key;
  }
  EXPECT_EQ(platform::GetProfileString("update", "updateUrl", "", "t.ini", 5), "http");
  EXPECT_EQ(platform::GetProfileString("update", "updateUrl", "dflt", "missing.ini", 260), "dflt");

  // Only the leading digits count: "1abc" gives 1, while "yes" gives 0 rather than the default,
  // because the key exists.
  EXPECT_EQ(platform::GetProfileInt("update", "debug", 7, "t.ini"), 1);
  EXPECT_EQ(platform::GetProfileInt("update", "neg", 7, "t.ini"), -12);
  EXPECT_EQ(platform::GetProfileInt("update", "word", 7, "t.ini"), 0);
  EXPECT_EQ(platform::GetProfileInt("update", "absent", 7, "t.ini"), 7);
  EXPECT_EQ(platform::GetProfileInt("update", "debug", 7, "missing.ini"), 7);
}

TEST(Profile, WritingKeepsTheRestOfTheFile) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "t.ini", kIni);
  // The existing key's line is replaced under the spelling given in the write. Every other line,
  // including its spacing, is kept as it was.
  ASSERT_TRUE(platform::WriteProfileStringW(u"update", u"DEBUG", u"0", u"t.ini"));
  ASSERT_TRUE(platform::WriteProfileStringW(u"other", u"added", u"v", u"t.ini"));
  ASSERT_TRUE(platform::WriteProfileStringW(u"new", u"k", u"v2", u"t.ini"));
  std::string text = ReadUtf16File(dir / "t.ini");
  EXPECT_NE(text.find("; comment line\r\n[Update]\r\n  UpdateUrl =  \"http://a/b\"  \r\nDEBUG=0\r\n"),
            std::string::npos)
      << text;
  // A new key goes at the end of its section, and a new section goes at the end of the file.
  EXPECT_NE(text.find("updateUrl=wrong\r\nadded=v\r\n[new]\r\nk=v2\r\n"), std::string::npos) << text;
}

TEST(Profile, WideVariantsRoundTripUtf16FilesAndReadAnsiFiles) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  // Writing to a file that does not exist yet creates it in UTF-16LE with a byte-order mark.
  ASSERT_TRUE(platform::WriteProfileStringW(u"QM_VC_Install_type", u"QMLauncher_GH_Loacl", u"1", u"cache"));
  std::string raw = qmtest::ReadFile(dir / "cache");
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(raw.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(platform::GetProfileIntW(u"qm_vc_install_type", u"QMLauncher_GH_Loacl", 0, u"cache"), 1);
  // A file without the mark is read as code page 936, so its section name matches the UTF-16 name.
  qmtest::WriteFile(dir / "ansi.ini", "[\xCC\xFA\xD4\xAD]\r\nn=5\r\n");
  EXPECT_EQ(platform::GetProfileIntW(u"铁原", u"n", 0, u"ansi.ini"), 5);
}

}  // namespace
