// The install root, its free-space text and the folders made for it.
#include <gtest/gtest.h>

#include <filesystem>

#include "installer/DiskSizeText.h"
#include "installer/EnsureDirs.h"
#include "installer/InstallRoot.h"
#include "platform/path.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

TEST(InstallRoot, JoinsThePickedFolderWithGearhollow) {
  struct Case {
    const char* picked;
    const char* root;
  } cases[] = {
      {"E:\\", "E:\\Gearhollow"},
      {"E:\\Games", "E:\\Games\\Gearhollow"},
      {"E:\\Games\\", "E:\\Games\\Gearhollow"},
      {"\\\\server\\share", "\\server\\share\\Gearhollow"},  // every doubled backslash collapses
      {"/home/player/Games", "/home/player/Games\\Gearhollow"},
      {"/", "/Gearhollow"},
      // "\xD3\\" is one two-byte character whose trail byte is 0x5C: never taken for a separator.
      {"D:\\\xD3\\", "D:\\\xD3\\\\Gearhollow"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinInstallRoot(c.picked), c.root) << c.picked;
}

TEST(DiskSizeText, FormatsEachUnitAtItsEdges) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0Byte"},
      {1024, "1024Byte"},
      {1025, "1.00KB"},
      {1048576, "1024.00KB"},
      {1048577, "1.00MB"},
      {1073741824, "1024.00MB"},
      {1073741825, "1.00GB"},
      {5ull * 1073741824 + 1073741824 / 2, "5.50GB"},
      {20000ull * 1073741824, "20000.00GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDiskSize(c.bytes), c.text) << c.bytes;
}

TEST(DiskSizeText, FreeSpaceOfADriveOrOfThePathsOwnDisk) {
  // C: is the home folder; a path without a drive asks about its nearest existing folder.
  EXPECT_FALSE(FreeSpaceText("C:\\Gearhollow").empty());
  EXPECT_FALSE(FreeSpaceText("C:").empty());
  qmtest::ScratchDir scratch;
  EXPECT_FALSE(FreeSpaceText(platform::SystemPath(scratch / "not\\yet\\made")).empty());
  EXPECT_EQ(FreeSpaceText(""), "");
  // A drive the platform does not map cannot be asked about.
  unsetenv("QM_DRIVE_Q");
  EXPECT_EQ(FreeSpaceText("Q:\\Gearhollow"), "");
}

TEST(EnsureDirs, CreatesTheRootLevelByLevel) {
  qmtest::ScratchDir scratch;
  setenv("QM_DRIVE_D", scratch.path().c_str(), 1);
  EXPECT_TRUE(EnsureDirs("D:\\a\\b\\Gearhollow", false));
  EXPECT_TRUE(fs::is_directory(scratch / "a/b/Gearhollow"));
  // A file path makes only its folder; "/" counts as "\\"; trailing separators are dropped.
  EXPECT_TRUE(EnsureDirs("D:\\a\\b\\Gearhollow\\client/Data\\cpsid", true));
  EXPECT_TRUE(fs::is_directory(scratch / "a/b/Gearhollow/client/Data"));
  EXPECT_FALSE(fs::exists(scratch / "a/b/Gearhollow/client/Data/cpsid"));
  EXPECT_TRUE(EnsureDirs("D:\\x\\y\\\\", false));
  EXPECT_TRUE(fs::is_directory(scratch / "x/y"));
  // An existing folder is fine; a POSIX path works the same way.
  EXPECT_TRUE(EnsureDirs("D:\\a", false));
  EXPECT_TRUE(EnsureDirs(platform::SystemPath(scratch / "p/q"), false));
  EXPECT_TRUE(fs::is_directory(scratch / "p/q"));
  unsetenv("QM_DRIVE_D");
}

TEST(EnsureDirs, FailsWhereALevelCannotBeMade) {
  qmtest::ScratchDir scratch;
  qmtest::WriteFile(scratch / "file", "x");
  EXPECT_FALSE(EnsureDirs(platform::SystemPath(scratch / "file\\sub"), false));
  EXPECT_FALSE(EnsureDirs(platform::SystemPath(scratch / "file\\sub\\name.txt"), true));
  EXPECT_FALSE(EnsureDirs("C", false));
  EXPECT_FALSE(EnsureDirs("", false));
  unsetenv("QM_DRIVE_Q");
  EXPECT_FALSE(EnsureDirs("Q:\\Gearhollow", false));
}
