// What the installer leaves besides the files: the launcher started in its folder, the
// shortcuts, the campaign tag and the runtime entry of the stand-in runtime installer.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/telemetry/Attribution.h"
#include "common/telemetry/RegistryText.h"
#include "installer/AttributionTag.h"
#include "installer/LauncherStart.h"
#include "installer/Shortcut.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shortcut.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

bool WaitForFile(const std::string& osPath, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (fs::exists(osPath) && fs::file_size(osPath) > 0) return true;
    platform::SleepMs(20);
  }
  return false;
}

}  // namespace

// The launcher starts in its folder with no argument: its command line is the path and one
// blank, also below a folder whose name holds a blank ("C:\\Program Files\\...").
TEST(LauncherStart, StartsTheLauncherInItsOwnFolderWithoutArguments) {
  for (const char* folder : {"Gearhollow/Launcher", "Program Files/Gearhollow/Launcher"}) {
    qmtest::ScratchDir scratch;
    const std::string launcherFolder = scratch / folder;
    qmtest::WriteFile(launcherFolder + "/QMLauncher.exe",
                      "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$(pwd)\" \"$0\" \"$#\" > started.txt\n");
    StartLauncher(platform::SystemPath(launcherFolder) + "\\QMLauncher.exe");
    ASSERT_TRUE(WaitForFile(launcherFolder + "/started.txt", 5000)) << folder;
    const std::string here = fs::canonical(launcherFolder).string();
    EXPECT_EQ(qmtest::ReadFile(launcherFolder + "/started.txt"), here + "\n" + launcherFolder + "/QMLauncher.exe\n0\n")
        << folder;
  }
  StartLauncher("C:\\missing\\QMLauncher.exe");  // not reported, nothing to see
}

TEST(Shortcut, LauncherFileWithTargetFolderAndName) {
  qmtest::ScratchDir scratch;
  const std::string target = platform::SystemPath(scratch / "Gear hollow") + "\\Launcher\\QMLauncher.exe";
  const std::string name = "\xCC\xFA\xD4\xAD";  // "铁原"
  CreateShortcut(target, platform::SystemPath(scratch.path()), name);
  const std::string file = scratch / "铁原.desktop";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none);
  const std::string text = qmtest::ReadFile(file);
  const std::string launcher = scratch / "Gear hollow/Launcher/QMLauncher.exe";
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=铁原\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + launcher + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPath=" + scratch / "Gear hollow/Launcher/\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=" + launcher + "\n"), std::string::npos) << text;

  // A missing folder leaves no shortcut and no partial file.
  CreateShortcut(target, platform::SystemPath(scratch / "no-desktop"), name);
  EXPECT_FALSE(fs::exists(scratch / "no-desktop"));
}

TEST(Shortcut, ExecQuotingEscapesTheReservedCharacters) {
  EXPECT_EQ(platform::QuoteDesktopExecArgument("/a b/x"), "\"/a b/x\"");
  // '$' becomes \$ inside the quotes, and the value's own escaping doubles that backslash.
  EXPECT_EQ(platform::QuoteDesktopExecArgument("/a$b\"c"), "\"/a\\\\$b\\\\\"c\"");
}

TEST(AttributionTag, TheFifthPieceOfTheFileNameWhenThereAreMoreThanFive) {
  struct Case {
    const char* name;
    const char* tag;
  } cases[] = {
      {"QMDownloader.a.b.c.T123.exe", "T123"},
      {"QMDownloader.exe", ""},
      {"QMDownloader.a.b.c.exe", ""},           // five pieces: no tag
      {"QMDownloader..a...b.c.T9..exe", "T9"},  // empty pieces do not count
      {"a.b.c.d.e.f.g", "e"},
  };
  for (const Case& c : cases) EXPECT_EQ(CampaignTagFromFileName(c.name), c.tag) << c.name;
}

TEST(AttributionTag, WithoutATagAStoredTagStays) {
  // The test program's own name carries no tag.
  ASSERT_TRUE(WriteRegValue(kCampaignTagValueName, u"OLD", REG_SZ_TYPE, GameRegistryKey()));
  StoreAttributionTag();
  std::u16string tag;
  ASSERT_EQ(ReadRegText(kCampaignTagValueName, GameRegistryKey(), &tag), REG_SZ_TYPE);
  EXPECT_EQ(tag, u"OLD");
}

TEST(VcRedist, RecordsTheRuntimeTheLauncherLooksFor) {
  const std::string uninstall = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  std::string output;
  int exitCode = -1;
  ASSERT_TRUE(
      platform::RunHidden("\"" + platform::SystemPath(qmtest::BinDir()) + "/vcredist.exe\"", "", &output, &exitCode));
  EXPECT_EQ(exitCode, 0) << output;
  bool found = false;
  for (const std::string& subkey : platform::RegListSubkeys(platform::Hive::LocalMachine, uninstall)) {
    platform::RegValue name;
    if (subkey.rfind("{", 0) == 0 &&
        platform::RegReadValue(platform::Hive::LocalMachine, uninstall + "\\" + subkey, "DisplayName", &name) &&
        name.Text().find(u"Microsoft Visual C++ 2013 Redistributable (x64)") != std::u16string::npos) {
      found = true;
    }
  }
  EXPECT_TRUE(found);
}
