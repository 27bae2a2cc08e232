#include <gtest/gtest.h>

#include "patch/PackagePath.h"
#include "platform/codepage.h"

TEST(PackagePath, AcceptsPathsBelowTheFolder) {
  for (const char* path : {"a.txt", "data\\sub\\a.pak", "data/sub/a.pak", "..a", "a..b\\c", ".\\x", "a\\.\\b"}) {
    EXPECT_TRUE(IsContainedRelativePath(path)) << path;
  }
  // A two-byte character whose trail byte is 0x5C is not a separator: "\x95\\.." stays one name.
  EXPECT_TRUE(IsContainedRelativePath(std::string("\x95\\..", 4)));
  EXPECT_TRUE(IsContainedRelativePath(platform::Utf8ToCp936("资源\\中文.dat")));
}

TEST(PackagePath, RefusesPathsLeavingTheFolder) {
  for (const char* path :
       {"", "..", "..\\a", "../a", "a\\..\\..\\b", "a/../b", "a\\..", "\\a", "/etc/passwd", "C:\\a", "c:a", "a\\b:c"}) {
    EXPECT_FALSE(IsContainedRelativePath(path)) << path;
  }
}
