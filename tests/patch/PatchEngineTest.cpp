/*
 * Runs whole patch steps end to end. The fixture publishes a v1-to-v2 step with BuildPatchStep
 * into "step" and keeps a v1 client in "game". It then runs RvPatchUser from a "launcher" folder
 * made current, recording each notification through patchtest::RunRecorded. Tests check the client
 * tree, the return code, lines in launcher/Launch.log and the exact order of notifications.
 * Failure cases damage the step or client first and then check that the client is unchanged.
 * Further tests cover install pages, finding xdelta3 on PATH, and publishing on several threads
 * giving the same description.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "PatchFixture.h"
#include "common/base/MessageBoxHook.h"
#include "common/notifications/Notifications.h"
#include "patch/PatchStepBuilder.h"
#include "patch/RvPatchUser.h"
#include "patch/RvPatcher_xdelta.h"
#include "patch/ZipPackageWriter.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using patchtest::Notification;
using patchtest::Tree;
using qmtest::ReadFile;
using qmtest::WriteFile;

namespace {

// PATH for the lifetime of the object.
class ScopedPath {
 public:
  // The old PATH is saved only if one is set. Otherwise m_old stays empty, and the destructor sets
  // PATH to the empty string rather than unsetting it.
  explicit ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) m_old = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", m_old.c_str(), 1); }

 private:
  std::string m_old;
};

// The failure table's lambdas take a PatchEngineTest* and use dir and EditDescription through it,
// so these members are public.
class PatchEngineTest : public ::testing::Test {
 public:  // the failure table's lambdas reach the fixture
  // Every relative path the engine uses ("..\\game", "..\\step", Launch.log, TempUpdata) resolves
  // from launcher. ChangeDir is held by pointer because members are built before SetUp, when the
  // folder does not exist yet.
  void SetUp() override {
    fs::create_directories(dir / "launcher");
    cd = std::make_unique<qmtest::ChangeDir>(dir / "launcher");
  }

  // The client "game" starts as an exact copy of v1. Packages and LZMA blocks of 64 KiB make the
  // step span several packages and blocks. ASSERT_TRUE in this void helper returns from Publish
  // only, so callers go on after a failed publish.
  void Publish(int64_t packageSize = 64 * 1024) {
    patchtest::WriteTree(dir / "v1", patchtest::Version1());
    patchtest::WriteTree(dir / "v2", patchtest::Version2());
    patchtest::WriteTree(dir / "game", patchtest::Version1());
    PublishOptions options;
    options.packageSize = packageSize;
    options.lzma.preset = 1;
    options.lzma.blockSize = 64 * 1024;
    std::string error;
    // Folders are given relative to launcher with backslashes, followed by the from and to version
    // names. The counts of new, deleted, delta and whole files go into summary.
    ASSERT_TRUE(BuildPatchStep("..\\v1", "..\\v2", "v1", "v2", "..\\step", options, &summary, &error)) << error;
  }

  // A new engine is built on each call with the window handle RunRecorded supplies. The return
  // value is UpdatePatchFile's result code.
  int Apply(std::vector<Notification>* notifications) {
    return patchtest::RunRecorded(
        [](uintptr_t window) {
          RvPatchUser engine(window);
          engine.SetClientDir("..\\game");
          engine.SetPatchInfo("patchinfo_v1_v2.ini", "..\\step");
          return engine.UpdatePatchFile();
        },
        notifications);
  }

  // Rewrites the step's description as plain text with one replacement (the engine reads plain
  // descriptions as they are).
  void EditDescription(const std::string& from, const std::string& to) {
    const std::string path = dir / "step/patchinfo_v1_v2.ini";
    // Deciphered gives the description's text. Only the first occurrence of from is replaced, and
    // a missing one stops the calling test through ASSERT_NE.
    std::string body = patchtest::Deciphered(path);
    size_t at = body.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    body.replace(at, from.size(), to);
    WriteFile(path, body);
  }

  // Replaces the first package and gives the description its MD5.
  void ReplaceFirstPackage(const std::function<void(const std::string&)>& write) {
    // The MD5 is taken before and after write and swapped in the description. A replaced package
    // therefore passes the MD5 check, and the failure shows up at the later unpacking stage.
    const std::string package = dir / "step/patch_v1_v2_0.zip";
    std::string oldMd5, newMd5;
    ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(package, oldMd5));
    write(package);
    ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(package, newMd5));
    EditDescription(oldMd5, newMd5);
  }

  // Launch.log is written into the current folder, launcher.
  std::string Log() { return ReadFile(dir / "launcher/Launch.log"); }

  qmtest::ScratchDir dir;
  std::unique_ptr<qmtest::ChangeDir> cd;
  PatchStepSummary summary;
};

}  // namespace

// Expected counts follow from the patchtest::Version1 and Version2 trees. The delta and whole
// counts are lower bounds because the publisher chooses per file.
TEST_F(PatchEngineTest, AppliesAStepAndReportsEveryPosition) {
  Publish();
  EXPECT_EQ(summary.newFiles, 2);
  EXPECT_EQ(summary.deletedFiles, 1);
  EXPECT_EQ(summary.unchangedFiles, 1);
  EXPECT_GE(summary.deltaFiles, 2);  // big.pak and text.dat
  EXPECT_GE(summary.wholeFiles, 1);  // whole.bin has nothing in common with its old version
  ASSERT_GE(summary.packages, 2);

  std::vector<Notification> notes;
  ASSERT_EQ(Apply(&notes), CP_USER_SUCCESS) << Log();
  EXPECT_TRUE(patchtest::ReadTree(dir / "game") == patchtest::Version2());
  // Success removes both the working folder TempUpdata and the step folder.
  EXPECT_FALSE(fs::exists(dir / "launcher/TempUpdata"));
  EXPECT_FALSE(fs::exists(dir / "step"));
  EXPECT_NE(Log().find("start m_bUserXdel"), std::string::npos);
  EXPECT_NE(Log().find("CP_USER_SUCCESS"), std::string::npos);

  const int packages = summary.packages;
  const int files =
      2 + 1 + 4;  // new, deleted, changed (GameInfo.ini, big.pak, 中文.txt, whole.bin, text.dat) less a.txt
  // Every described entry gets one position in the analyse and copy phases, so the assertion below
  // fixes how many index notifications follow.
  const int described = summary.newFiles + summary.deletedFiles + summary.deltaFiles + summary.wholeFiles;
  ASSERT_EQ(described, files + 1);
  std::vector<uint32_t> ids;
  for (const Notification& n : notes) ids.push_back(n.id);
  // The first total covers packages and described entries together, and the index runs on from
  // unzip into analyse without restarting. With 2 packages and 8 entries that gives total=10 and
  // index=1 to 10. Then COPY announces total=8 and counts index=1 to 8 again.
  std::vector<uint32_t> expected = {NM_PATCH_UPDATE_START, NM_PATCH_FILE_TOTAL, NM_PATCH_UNZIP};
  std::vector<std::string> positions = {"total=" + std::to_string(packages + described)};
  for (int i = 1; i <= packages; ++i) expected.push_back(NM_PATCH_FILE_INDEX);
  expected.push_back(NM_PATCH_ANALYSE);
  for (int i = 1; i <= packages + described; ++i) positions.push_back("index=" + std::to_string(i));
  for (int i = 1; i <= described; ++i) expected.push_back(NM_PATCH_FILE_INDEX);
  expected.insert(expected.end(), {NM_PATCH_FILE_TOTAL, NM_PATCH_COPY});
  positions.push_back("total=" + std::to_string(described));
  for (int i = 1; i <= described; ++i) {
    expected.push_back(NM_PATCH_FILE_INDEX);
    positions.push_back("index=" + std::to_string(i));
  }
  expected.push_back(NM_PATCH_CLEANUP);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(patchtest::Positions(notes), positions);
  EXPECT_EQ(notes.back().wParam, 1u);
}

TEST_F(PatchEngineTest, FailuresBeforeInstallingLeaveTheClientUntouched) {
  struct Case {
    const char* name;
    std::function<void(PatchEngineTest*)> damage;
    int result;
    const char* logLine;
  };
  // The expected log texts are matched exactly as the engine writes them, spelling included.
  const std::vector<Case> cases = {
      {"client names another version",
       [](PatchEngineTest* t) { WriteFile(t->dir / "game/GameInfo.ini", patchtest::GameInfoFor("v0")); }, 1,
       "GameVersion not mate,GameVersion=v0,updateVersion=v1"},
      {"package damaged after publishing",
       [](PatchEngineTest* t) {
         // Flipping the low bit of the middle byte changes the package's MD5 but not its size or
         // name.
         std::string bytes = ReadFile(t->dir / "step/patch_v1_v2_0.zip");
         bytes[bytes.size() / 2] ^= 1;
         WriteFile(t->dir / "step/patch_v1_v2_0.zip", bytes);
       },
       7, "Package Md5 not mate loaclMD5="},
      {"lower-case package MD5 in the description",
       [](PatchEngineTest* t) {
         // The case shows the engine compares the hex MD5 case-sensitively: a lower-case copy of
         // the right digest fails like a wrong one.
         std::string md5;
         RvChecksum_MD5::Instance()->MakeFileHex(t->dir / "step/patch_v1_v2_0.zip", md5);
         std::string lower = md5;
         for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         t->EditDescription(md5, lower);
       },
       7, "Package Md5 not mate loaclMD5="},
      {"package missing", [](PatchEngineTest* t) { fs::remove(t->dir / "step/patch_v1_v2_0.zip"); }, 2,
       "UpdatePackge cant find,Package=..\\step\\patch_v1_v2_0.zip"},
      {"description missing", [](PatchEngineTest* t) { fs::remove(t->dir / "step/patchinfo_v1_v2.ini"); }, 2,
       "patchFile=..\\step\\patchinfo_v1_v2.ini not found"},
      {"client without game information", [](PatchEngineTest* t) { fs::remove(t->dir / "game/GameInfo.ini"); }, 5,
       "Cant Find GameInfo.ini,PathofGameInfo=..\\game\\GameInfo.ini"},
      {"package that is not a zip archive",
       [](PatchEngineTest* t) {
         // A local-file signature with nothing after it; the MD5 is updated, so the failure comes
         // from unzipping.
         t->ReplaceFirstPackage([](const std::string& p) { WriteFile(p, "PK\x03\x04 but nothing more"); });
       },
       8, "Unzip Error, UnComPress Error  Path =..\\step\\patch_v1_v2_0.zip"},
      {"package entry leaving the working folder",
       [](PatchEngineTest* t) {
         // The second entry climbs out of the unpack folder; the whole package must be refused,
         // with escaped.txt never appearing in the scratch folder.
         t->ReplaceFirstPackage([](const std::string& p) {
           ZipPackageWriter writer;
           writer.Open(p);
           writer.AddBytes("client/a.txt", "harmless", false);
           writer.AddBytes("../../../escaped.txt", "evil", false);
           writer.Close();
         });
       },
       8, "Unzip Error, entry outside the folder  Entry =../../../escaped.txt"},
      {"installed file differs from the delta's source",
       [](PatchEngineTest* t) { WriteFile(t->dir / "game/client/data/big.pak", "modified by the player"); }, 9,
       "Analysis Error, mate md5 error file=client\\data\\big.pak"},
      {"described deletion outside the client folder",
       [](PatchEngineTest* t) { t->EditDescription("client\\old.txt,3", "..\\victim.txt,3"); }, 9,
       "path outside the client folder  Path =..\\victim.txt"},
      {"described new file outside the client folder",
       [](PatchEngineTest* t) { t->EditDescription("client\\new\\empty.txt,1", "..\\..\\victim.txt,1"); }, 9,
       "path outside the client folder  Path =..\\..\\victim.txt"},
  };
  // Published once; every case starts from fresh copies.
  Publish();
  // Cases change the step and client, and a failed step keeps the step folder. So both are saved
  // once and restored before each case.
  fs::copy(dir / "step", dir / "step.published", fs::copy_options::recursive);
  fs::copy(dir / "game", dir / "game.v1", fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "step");
    fs::remove_all(dir / "game");
    // The log is removed so each case's expected line can only come from its own run.
    fs::remove(dir / "launcher/Launch.log");
    fs::copy(dir / "step.published", dir / "step", fs::copy_options::recursive);
    fs::copy(dir / "game.v1", dir / "game", fs::copy_options::recursive);
    // victim.txt lies one level above the client folder; the description cases below point at it
    // as ..\\victim.txt.
    WriteFile(dir / "victim.txt", "must survive");
    c.damage(this);
    const Tree before = patchtest::ReadTree(dir / "game");
    std::vector<Notification> notes;
    EXPECT_EQ(Apply(&notes), c.result);
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
    EXPECT_TRUE(patchtest::ReadTree(dir / "game") == before);
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "must survive");
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    // The step folder is kept so the client can try again.
    EXPECT_TRUE(fs::exists(dir / "step"));  // kept for the next attempt
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().id, NM_PATCH_UPDATE_START);
    // No COPY notification means no installed file was touched.
    for (const Notification& n : notes) EXPECT_NE(n.id, NM_PATCH_COPY);
  }
}

TEST_F(PatchEngineTest, AFileTheStepCannotReplaceRefusesTheStepBeforeAnyChange) {
  // A 1 GiB package size keeps the published files in as few packages as possible.
  Publish(/*packageSize=*/int64_t{1} << 30);
  // An updated file must be deletable: a read-only installed file stops the step (the player's
  // copy is not overwritten behind its attribute); an absent one cannot be updated.
  fs::permissions(dir / "game/client/whole.bin", fs::perms::owner_write, fs::perm_options::remove);
  const Tree before = patchtest::ReadTree(dir / "game");
  std::vector<Notification> notes;
  EXPECT_EQ(Apply(&notes), CP_USER_MISSING);
  EXPECT_NE(Log().find("Analysis Error,DeleteFile error  Path =..\\game\\client\\whole.bin"), std::string::npos);
  // Every file is checked before the first one moves: the client is as it was, and no journal
  // waits to be completed.
  EXPECT_TRUE(patchtest::ReadTree(dir / "game") == before);
  // The journal file would only exist once installing had begun, and TempUpdata stays behind.
  EXPECT_FALSE(fs::exists(dir / "launcher/QMCommit.journal"));
  EXPECT_TRUE(fs::exists(dir / "launcher/TempUpdata"));

  fs::permissions(dir / "game/client/whole.bin", fs::perms::owner_write, fs::perm_options::add);
  // With the permission restored, a file the step deletes is removed from the client. The step
  // fails with the same code, and GameInfo.ini still names v1.
  fs::remove(dir / "game/client/old.txt");  // a file the step deletes
  EXPECT_EQ(Apply(&notes), CP_USER_MISSING);
  EXPECT_NE(Log().find("Analysis Error,DeleteFile error  Path =..\\game\\client\\old.txt"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "game/GameInfo.ini"), patchtest::GameInfoFor("v1"));
}

TEST_F(PatchEngineTest, StepsOfDeletionsOnlyAndStepsWithoutChanges) {
  patchtest::WriteTree(dir / "v1", {{"GameInfo.ini", patchtest::GameInfoFor("v1")}, {"a.txt", "a"}, {"b.txt", "b"}});
  patchtest::WriteTree(dir / "v2", {{"GameInfo.ini", patchtest::GameInfoFor("v1")}, {"a.txt", "a"}});
  patchtest::WriteTree(dir / "game", patchtest::ReadTree(dir / "v1"));
  std::string error;
  // The game information file names v1 in both: published as from v1 to v1 only.
  ASSERT_TRUE(BuildPatchStep("..\\v1", "..\\v2", "v1", "v1", "..\\step", PublishOptions(), &summary, &error)) << error;
  EXPECT_EQ(summary.deletedFiles, 1);
  EXPECT_EQ(summary.packages, 1);
  std::vector<Notification> notes;
  int result = patchtest::RunRecorded(
      [](uintptr_t window) {
        RvPatchUser engine(window);
        engine.SetClientDir("..\\game");
        engine.SetPatchInfo("patchinfo_v1_v1.ini", "..\\step");
        return engine.UpdatePatchFile();
      },
      &notes);
  EXPECT_EQ(result, CP_USER_SUCCESS) << Log();
  EXPECT_TRUE(patchtest::ReadTree(dir / "game") == patchtest::ReadTree(dir / "v2"));
  // Publishing two identical trees is refused with an error rather than producing an empty step.
  EXPECT_FALSE(BuildPatchStep("..\\v2", "..\\v2", "v1", "v1", "..\\step2", PublishOptions(), &summary, &error));
  EXPECT_NE(error.find("no file differs"), std::string::npos);
}

TEST_F(PatchEngineTest, DescriptionWithoutPackagesFailsAtTheFinalCleanUp) {
  // Such a step cannot make the client name its new version; it fails rather than loop.
  Publish();
  // Only the first "PackageNum=" is rewritten: the count becomes 0 and the original value is left
  // under a line starting "Old=".
  EditDescription("PackageNum=", "PackageNum=0\r\nOld=");
  const Tree before = patchtest::ReadTree(dir / "game");
  std::vector<Notification> notes;
  EXPECT_EQ(Apply(&notes), CP_USER_MISSING);
  EXPECT_NE(Log().find("Analysis Error,DeleteDir error  Path =TempUpdata\\"), std::string::npos) << Log();
  EXPECT_TRUE(patchtest::ReadTree(dir / "game") == before);
  // Both progress phases announce total=0 and no index follows.
  EXPECT_EQ(patchtest::Positions(notes), (std::vector<std::string>{"total=0", "total=0"}));
}

TEST_F(PatchEngineTest, InstallPageUnpacksEveryPackageIntoTheGameRoot) {
  patchtest::WriteTree(dir / "v2", patchtest::Version2());
  PublishOptions options;
  // 1 MiB packages split Version2 into at least two install packages.
  options.packageSize = 1 << 20;
  int packages = 0;
  std::string error;
  ASSERT_TRUE(BuildInstallPage("..\\v2", "v2", "..\\page", options, &packages, &error)) << error;
  ASSERT_GE(packages, 2);
  EXPECT_EQ(ReadFile(dir / "page/version"), "v2");
  fs::create_directories(dir / "root/launcher");
  fs::create_directories(dir / "root/launcher/temp_game_install");
  fs::copy(dir / "page/InstallPage_v2", dir / "root/launcher/temp_game_install/InstallPage_v2");
  // This nested ChangeDir makes root/launcher current, so the engine unpacks into root, the parent
  // of the launcher folder.
  qmtest::ChangeDir inLauncher(dir / "root/launcher");

  // The description file name is spelled as the page writer produces it.
  auto install = [](uintptr_t window) {
    RvPatchUser engine(window);
    engine.SetPackageInfo("temp_game_install\\InstallPage_v2\\intallinfo_v2.ini", "temp_game_install\\InstallPage_v2");
    return engine.InstallGamePage();
  };
  std::vector<Notification> notes;
  ASSERT_EQ(patchtest::RunRecorded(install, &notes), CP_USER_SUCCESS);
  Tree installed = patchtest::ReadTree(dir / "root");
  // The only file outside Version2 that the engine leaves in root is its log.
  installed.erase("launcher/Launch.log");
  EXPECT_TRUE(installed == patchtest::Version2());
  EXPECT_FALSE(fs::exists(dir / "root/launcher/temp_game_install/InstallPage_v2"));
  std::vector<uint32_t> ids;
  for (const Notification& n : notes) ids.push_back(n.id);
  std::vector<uint32_t> expected = {NM_INSTALL_PAGE_START, NM_INSTALL_PAGE_COUNT, NM_INSTALL_PAGE_UNZIP};
  for (int i = 1; i <= packages; ++i) expected.push_back(NM_INSTALL_PAGE_INDEX);
  expected.push_back(NM_INSTALL_PAGE_DONE);
  EXPECT_EQ(ids, expected);
  // With packages = 2, notes[1] is COUNT and notes[4] is the last INDEX, and both carry lParam 2.
  EXPECT_EQ(notes[1].lParam, packages);
  EXPECT_EQ(notes[3 + packages - 1].lParam, packages);

  // A missing package and a package that cannot be unpacked.
  fs::copy(dir / "page/InstallPage_v2", dir / "root/launcher/temp_game_install/InstallPage_v2");
  fs::remove(dir / "root/launcher/temp_game_install/InstallPage_v2/page_v2_1.zip");
  notes.clear();
  EXPECT_EQ(patchtest::RunRecorded(install, &notes), CP_USER_MISSING);
  EXPECT_EQ(notes.back().id, NM_INSTALL_PAGE_MISSING);
  EXPECT_EQ(notes.back().lParam, 2);
  WriteFile(dir / "root/launcher/temp_game_install/InstallPage_v2/page_v2_1.zip", "not a zip");
  notes.clear();
  EXPECT_EQ(patchtest::RunRecorded(install, &notes), CP_USER_UNZIP_FAILED);
  EXPECT_EQ(notes.back().id, NM_INSTALL_PAGE_UNZIP_FAIL);
  EXPECT_EQ(notes.back().lParam, 8);
}

TEST_F(PatchEngineTest, DeltaToolIsFoundWhereTheStepRunsAndItsAbsenceIsSaidInWords) {
  Publish();
  ASSERT_GE(summary.deltaFiles, 2);
  fs::copy(dir / "step", dir / "step.published", fs::copy_options::recursive);
  fs::copy(dir / "game", dir / "game.v1", fs::copy_options::recursive);
  // The tool found from the test process's own environment is resolved to a native path before the
  // symlink is made.
  const std::string tool = platform::NativePath(RvPatcher_xdelta::FindTool());
  ASSERT_FALSE(tool.empty()) << "xdelta3 is needed to publish the step (scripts/setup.sh installs it)";

  // Only reachable through a folder of the test's own on PATH.
  fs::create_directories(dir / "tools");
  fs::create_symlink(tool, dir / "tools/xdelta3");
  {
    // PATH names only the test's tools folder, so finding the symlink there shows the lookup goes
    // through PATH.
    ScopedPath path(dir / "tools");
    EXPECT_EQ(platform::NativePath(RvPatcher_xdelta::FindTool()), dir / "tools/xdelta3");
    std::vector<Notification> notes;
    ASSERT_EQ(Apply(&notes), CP_USER_SUCCESS) << Log();
    EXPECT_TRUE(patchtest::ReadTree(dir / "game") == patchtest::Version2());
  }

  // No xdelta3 anywhere: the log and the window name the tool and its package, the step fails.
  fs::remove_all(dir / "game");
  // The successful apply changed the client and consumed the step, so both are restored from the
  // saved copies.
  fs::copy(dir / "game.v1", dir / "game", fs::copy_options::recursive);
  fs::copy(dir / "step.published", dir / "step", fs::copy_options::recursive);
  fs::remove(dir / "launcher/Launch.log");
  fs::create_directories(dir / "empty");
  std::vector<std::u16string> boxes;
  // The handler records each message box's text and answers 1.
  SetMessageBoxHandler([&](const std::u16string& text, const std::u16string&, platform::WindowHandle, int) {
    boxes.push_back(text);
    return 1;
  });
  const Tree before = patchtest::ReadTree(dir / "game");
  {
    ScopedPath path(dir / "empty");
    EXPECT_TRUE(RvPatcher_xdelta::FindTool().empty());
    std::vector<Notification> notes;
    EXPECT_EQ(Apply(&notes), CP_USER_PREPARE_FAILED);
  }
  // The handler captures the local boxes vector by reference, so it is removed before that vector
  // goes out of scope.
  SetMessageBoxHandler(nullptr);
  const std::string log = Log();
  EXPECT_NE(log.find("xdelta3 not found"), std::string::npos) << log;
  EXPECT_NE(log.find("install the Debian package xdelta3"), std::string::npos) << log;
  EXPECT_NE(log.find("xdelta Fail ErrorCode = -1"), std::string::npos) << log;
  EXPECT_NE(log.find("CPT_XDELTA Error"), std::string::npos) << log;
  ASSERT_EQ(boxes.size(), 1u);
  const std::string box = platform::Utf16ToUtf8(boxes[0]);
  EXPECT_NE(box.find("xdelta3"), std::string::npos) << box;
  EXPECT_NE(box.find("apt-get install xdelta3"), std::string::npos) << box;
  // The tool is missing before any file is installed, so the client is as it was.
  EXPECT_TRUE(patchtest::ReadTree(dir / "game") == before);
}

// Files, LZMA blocks and packages are worked on side by side: the step must be the same as one
// made one at a time, and the progress must count every byte and package once, in order.
TEST_F(PatchEngineTest, PublishingOnSeveralThreadsMakesTheSameStepAndReportsProgress) {
  Publish();
  // The packages' MD5s differ with the zip entries' times; everything else must be equal.
  auto withoutPackageMd5 = [](std::string text) {
    // Strips ",<32 hex digits>" from the end of each PackageN line before its carriage return, so
    // the descriptions are compared without package MD5s.
    return std::regex_replace(text, std::regex("(Package[0-9]+=[^\r]*),[0-9A-F]{32}\r"), "$1\r");
  };
  const std::string oneAtATime = withoutPackageMd5(patchtest::Deciphered(dir / "step/patchinfo_v1_v2.ini"));
  std::vector<PublishProgress> seen;
  PublishOptions options;
  options.packageSize = 64 * 1024;
  options.lzma.preset = 1;
  options.lzma.blockSize = 64 * 1024;
  // Same sizes as Publish, so only the thread count and the progress callback differ from the
  // single-threaded step.
  options.threads = 4;
  options.progress = [&seen](const PublishProgress& p) { seen.push_back(p); };
  std::string error;
  PatchStepSummary parallel;
  ASSERT_TRUE(BuildPatchStep("..\\v1", "..\\v2", "v1", "v2", "..\\step4", options, &parallel, &error)) << error;
  EXPECT_EQ(withoutPackageMd5(patchtest::Deciphered(dir / "step4/patchinfo_v1_v2.ini")), oneAtATime);
  EXPECT_EQ(parallel.packages, summary.packages);

  int64_t v2Bytes = 0;
  for (const auto& [path, content] : patchtest::Version2()) v2Bytes += static_cast<int64_t>(content.size());
  ASSERT_GE(seen.size(), 4u);
  std::string phases;
  for (size_t i = 0; i < seen.size(); ++i) {
    const PublishProgress& p = seen[i];
    // The first report and every phase change must start at done 0; within a phase done strictly
    // grows and never passes total.
    if (i == 0 || std::string(p.phase) != seen[i - 1].phase) {
      phases += std::string(p.phase) + " ";
      EXPECT_EQ(p.done, 0);
    } else {
      EXPECT_GT(p.done, seen[i - 1].done);
    }
    EXPECT_LE(p.done, p.total);
  }
  EXPECT_EQ(phases, "files packages ");
  const PublishProgress& lastFile = *std::find_if(
      seen.rbegin(), seen.rend(), [](const PublishProgress& p) { return std::string(p.phase) == "files"; });
  // The files phase counts v2's bytes. Its last report has all of them done and no seconds left.
  EXPECT_EQ(lastFile.done, v2Bytes);
  EXPECT_EQ(lastFile.secondsLeft, 0);
  // The packages phase counts whole packages, so it ends at the package count.
  EXPECT_EQ(seen.back().done, summary.packages);

  // The step made side by side applies like the other one.
  fs::remove_all(dir / "step");
  // step4 takes the published step's place, because Apply always reads "..\\step".
  fs::rename(dir / "step4", dir / "step");
  std::vector<Notification> notes;
  ASSERT_EQ(Apply(&notes), CP_USER_SUCCESS) << Log();
  EXPECT_TRUE(patchtest::ReadTree(dir / "game") == patchtest::Version2());
}
