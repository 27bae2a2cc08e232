/*
 * Checks conversion between code page 936 bytes, UTF-8 and UTF-16 strings, and the path helpers
 * that turn backslash paths with drive letters into native paths. The on-disk test runs inside a
 * scratch folder that it makes current, so names given in code page 936 land as UTF-8 names that
 * the test reads back through the native path.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/path.h"
#include "support/ScratchDir.h"

namespace {

// "铁原" in code page 936 and UTF-8.
const std::string kTieYuanGbk = "\xCC\xFA\xD4\xAD";
const std::string kTieYuanUtf8 = "\xE9\x93\x81\xE5\x8E\x9F";

// The last pair uses a character outside the basic plane, so it takes a surrogate pair in UTF-16
// and four bytes in UTF-8.
TEST(Codepage, ConvertsBetweenGbkUtf8AndUtf16) {
  EXPECT_EQ(platform::Cp936ToUtf8(kTieYuanGbk), kTieYuanUtf8);
  EXPECT_EQ(platform::Utf8ToCp936(kTieYuanUtf8), kTieYuanGbk);
  EXPECT_EQ(platform::Cp936ToUtf16(kTieYuanGbk), u"铁原");
  EXPECT_EQ(platform::Utf16ToCp936(u"client\\铁原.txt"), "client\\" + kTieYuanGbk + ".txt");
  EXPECT_EQ(platform::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

// Each byte sequence that forms no character is replaced by a single '?', whether it is an unknown
// byte or a UTF-8 sequence cut off at the end of the string.
TEST(Codepage, InvalidBytesBecomeQuestionMarks) {
  EXPECT_EQ(platform::Cp936ToUtf8("a\xFF"), "a?");
  EXPECT_EQ(platform::Utf8ToUtf16("a\xC3"), u"a?");
}

TEST(Codepage, ChineseSystemPathNamesAUtf8FileOnDisk) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  // "数据\\铁原.txt" in code page 936
  const std::string folder = "\xCA\xFD\xBE\xDD";
  ASSERT_TRUE(platform::CreateDir(folder));
  platform::FileHandle f = platform::OpenFile(folder + "\\" + kTieYuanGbk + ".txt", "wb");
  ASSERT_TRUE(f);
  std::fputs("hello", f.get());
  ASSERT_TRUE(f.Close());
  // The folder and file were named in code page 936 with a backslash, but on disk they carry UTF-8
  // names joined by '/'.
  EXPECT_EQ(qmtest::ReadFile(dir / "\xE6\x95\xB0\xE6\x8D\xAE/" + kTieYuanUtf8 + ".txt"), "hello");

  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDir(folder, &entries));
  ASSERT_EQ(entries.size(), 1u);
  // Listing converts the stored UTF-8 name back to code page 936.
  EXPECT_EQ(entries[0].name, kTieYuanGbk + ".txt");
}

TEST(Path, MapsDrivesAndSeparators) {
  std::string native;
  EXPECT_TRUE(platform::ToNativePath("..\\client\\a.txt", &native));
  EXPECT_EQ(native, "../client/a.txt");
  EXPECT_TRUE(platform::ToNativePath("C:\\Gearhollow", &native));
  // Drive C: maps to the home folder.
  EXPECT_EQ(native, std::string(std::getenv("HOME")) + "/Gearhollow");
  ::unsetenv("QM_DRIVE_D");
  // Other drives resolve only through a QM_DRIVE_<letter> variable, so without it the call fails.
  EXPECT_FALSE(platform::ToNativePath("D:\\Games", &native));
  ::setenv("QM_DRIVE_D", "/mnt/d/", 1);
  // The lowercase drive letter still finds the variable, and the trailing '/' in its value does
  // not double the separator.
  EXPECT_TRUE(platform::ToNativePath("d:\\Games", &native));
  EXPECT_EQ(native, "/mnt/d/Games");
  ::unsetenv("QM_DRIVE_D");
  // A path that is already native passes through unchanged.
  EXPECT_TRUE(platform::ToNativePath("/opt/x", &native));
  EXPECT_EQ(native, "/opt/x");
}

TEST(Path, BaseNameKeepsTrailBytesOfTwoByteCharacters) {
  // 0x5C is the trail byte of the two-byte character 0x955C.
  EXPECT_EQ(platform::BaseName("dir\\a\x95\x5C.txt"), "a\x95\x5C.txt");
  EXPECT_EQ(platform::BaseName("/usr/bin/QMLauncher.exe"), "QMLauncher.exe");
  EXPECT_EQ(platform::BaseName("plain"), "plain");
}

}  // namespace
