// The publisher's tool and the launcher's engine together: a step published with
// "qmpublish patch" brings a v1 game root to v2 byte for byte; an install page published with
// "qmpublish install-page" installs v2.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PatchFixture.h"
#include "common/notifications/Notifications.h"
#include "patch/RvPatchUser.h"
#include "platform/process.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using patchtest::Notification;
using patchtest::Tree;

namespace {

int RunTool(const std::string& arguments, std::string* output = nullptr) {
  std::string captured;
  int status = -1;
  if (!platform::RunHidden("\"" + qmtest::BinDir() + "/qmpublish\" " + arguments, "", &captured, &status)) return -1;
  if (output) *output = captured;
  if (status != 0) std::fprintf(stderr, "%s\n", captured.c_str());
  return status;
}

class PublishEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "launcher");
    cd = std::make_unique<qmtest::ChangeDir>(dir / "launcher");
    // The game information files are the published file lists of the tool.
    Tree v1 = patchtest::Version1(), v2 = patchtest::Version2();
    v1.erase("GameInfo.ini");
    v2.erase("GameInfo.ini");
    v2["client/new/noise.bin"] = patchtest::PseudoRandom(1500000, 77);  // more than one package
    patchtest::WriteTree(dir / "v1", v1);
    patchtest::WriteTree(dir / "v2", v2);
    ASSERT_EQ(RunTool("filelist ../v1 --version v1 -o ../gi1 --encipher"), 0);
    ASSERT_EQ(RunTool("filelist ../v2 --version v2 -o ../gi2 --encipher"), 0);
    fs::rename(dir / "gi1", dir / "v1/GameInfo.ini");
    fs::rename(dir / "gi2", dir / "v2/GameInfo.ini");
  }

  qmtest::ScratchDir dir;
  std::unique_ptr<qmtest::ChangeDir> cd;
};

}  // namespace

TEST_F(PublishEndToEndTest, PublishedStepBringsTheClientToTheNewVersion) {
  std::string summary;
  ASSERT_EQ(RunTool("patch ../v1 ../v2 --from v1 --to v2 --out ../step --package-size 1 --lzma-preset 1", &summary), 0);
  // Deltas for big.pak, text.dat and the game information file; whole.bin and 中文.txt whole.
  EXPECT_NE(summary.find("3 new, 3 by delta, 2 whole, 1 deleted, 1 unchanged"), std::string::npos) << summary;
  fs::copy(dir / "v1", dir / "game", fs::copy_options::recursive);
  fs::copy(dir / "step", dir / "step.published", fs::copy_options::recursive);

  std::vector<Notification> notes;
  int result = patchtest::RunRecorded(
      [](uintptr_t window) {
        RvPatchUser engine(window);
        engine.SetClientDir("..\\game");
        engine.SetPatchInfo("patchinfo_v1_v2.ini", "..\\step");
        return engine.UpdatePatchFile();
      },
      &notes);
  ASSERT_EQ(result, CP_USER_SUCCESS);
  EXPECT_TRUE(patchtest::ReadTree(dir / "game") == patchtest::ReadTree(dir / "v2"));

  // P packages and F described files: "1/(P+F)" ... "(P+F)/(P+F)" through unpacking and
  // preparing, then "1/F" ... "F/F" while copying.
  size_t packages = 0;
  for (const auto& entry : fs::directory_iterator(dir / "step.published"))
    packages += entry.path().extension() == ".zip";
  const int p = static_cast<int>(packages), f = 9;
  ASSERT_GE(p, 2);
  std::vector<std::string> expected = {"total=" + std::to_string(p + f)};
  for (int i = 1; i <= p + f; ++i) expected.push_back("index=" + std::to_string(i));
  expected.push_back("total=" + std::to_string(f));
  for (int i = 1; i <= f; ++i) expected.push_back("index=" + std::to_string(i));
  EXPECT_EQ(patchtest::Positions(notes), expected);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front().id, NM_PATCH_UPDATE_START);
  EXPECT_EQ(notes.back().id, NM_PATCH_CLEANUP);

  // The tool proves the same step on another copy, leaving the step folder as it was.
  fs::copy(dir / "v1", dir / "game2", fs::copy_options::recursive);
  EXPECT_EQ(RunTool("apply --client ../game2 --step ../step.published"), 0);
  EXPECT_TRUE(patchtest::ReadTree(dir / "game2") == patchtest::ReadTree(dir / "v2"));
  EXPECT_TRUE(fs::exists(dir / "step.published/patchinfo_v1_v2.ini"));
  EXPECT_FALSE(fs::exists(dir / "launcher/TempUpdata"));
  // Applied again, the client names v2 and the engine's result 1 is the tool's exit status.
  EXPECT_EQ(RunTool("apply --client ../game2 --step ../step.published"), 1);
}

TEST_F(PublishEndToEndTest, PublishedInstallPageInstallsTheClient) {
  ASSERT_EQ(RunTool("install-page ../v2 --version v2 --out ../page --package-size 1"), 0);
  EXPECT_EQ(qmtest::ReadFile(dir / "page/version"), "v2");
  fs::create_directories(dir / "root/launcher/temp_game_install");
  fs::copy(dir / "page/InstallPage_v2", dir / "root/launcher/temp_game_install/InstallPage_v2",
           fs::copy_options::recursive);
  qmtest::ChangeDir inLauncher(dir / "root/launcher");
  std::vector<Notification> notes;
  int result = patchtest::RunRecorded(
      [](uintptr_t window) {
        RvPatchUser engine(window);
        engine.SetPackageInfo("temp_game_install\\InstallPage_v2\\intallinfo_v2.ini",
                              "temp_game_install\\InstallPage_v2");
        return engine.InstallGamePage();
      },
      &notes);
  ASSERT_EQ(result, CP_USER_SUCCESS);
  Tree installed = patchtest::ReadTree(dir / "root");
  installed.erase("launcher/Launch.log");
  EXPECT_TRUE(installed == patchtest::ReadTree(dir / "v2"));
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().id, NM_INSTALL_PAGE_DONE);
}

TEST_F(PublishEndToEndTest, ToolRefusesStepsThatCannotWork) {
  // The old folder's game information names another version than --from.
  EXPECT_NE(RunTool("patch ../v1 ../v2 --from v0 --to v2 --out ../step"), 0);
  EXPECT_NE(RunTool("patch ../v1 ../v2 --from v1 --to v1 --out ../step"), 0);
  EXPECT_EQ(RunTool("patch ../v1 ../v2 --from v1 --to v2 --out ../step --package-size 0"), 2);
  EXPECT_EQ(RunTool("apply --client ../v1 --step ../nowhere"), 1);
  EXPECT_FALSE(fs::exists(dir / "step/patchinfo_v0_v2.ini"));
}
