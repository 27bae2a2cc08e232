// Faults that must never hurt the player, against the real HTTP test server: links in the places
// the procedures write, lists and descriptions that lie, packages whose entries lie. For each:
// nothing outside the game root and the launcher folder changes (the whole sandbox is compared
// before and after), the run ends with its documented result, and the next ordinary run leaves the
// client exact.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "ProcedureFixture.h"
#include "common/notifications/Notifications.h"
#include "patch/checksum/RvChecksum.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

std::string Bytes(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

const std::map<std::string, std::string> kRelease10 = {
    {"client/Gearhollow.exe", Bytes(200000, 1)}, {"client/data/a.pak", Bytes(300000, 2)},
    {"client/data/b.pak", Bytes(100000, 3)},     {"client/数据/铁原.txt", "版本 1.0"},
    {"client/big/level.dat", Bytes(50000, 4)},
};
const std::map<std::string, std::string> kRelease11 = {
    {"client/Gearhollow.exe", Bytes(200000, 1).replace(500, 4, "v1.1")},
    {"client/data/a.pak", Bytes(300000, 2)},
    {"client/data/c.pak", Bytes(120000, 5)},
    {"client/数据/铁原.txt", "版本 1.1"},
    {"client/big/level.dat", Bytes(50000, 6)},
};

// Every name below a folder with its type, mode and content (a link: its target), links not
// followed.
std::map<std::string, std::string> TreeState(const fs::path& root, const std::vector<std::string>& skip) {
  std::map<std::string, std::string> state;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (std::find(skip.begin(), skip.end(), relative) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    std::string value = std::to_string(st.st_mode);
    if (S_ISLNK(st.st_mode)) value += " -> " + fs::read_symlink(it->path()).string();
    if (S_ISREG(st.st_mode)) value += " " + ReadFile(it->path().string());
    state[relative] = value;
  }
  return state;
}

class HostileServer : public ProcedureFixture {
 protected:
  void SetUp() override {
    ProcedureFixture::SetUp();
    // What a hostile link points at: a read-only file and a folder of files outside both roots.
    WriteFile(Outside("victim.txt"), kRelease10.at("client/data/a.pak"));
    WriteFile(Outside("victim.exe"), kRelease10.at("client/Gearhollow.exe"));
    for (const char* name : {"victim.txt", "victim.exe"}) {
      fs::permissions(Outside(name), fs::perms::owner_read | fs::perms::group_read);
    }
    WriteFile(Outside("victims/precious.txt"), "keep me");
    WriteFile(Outside("victims/Unzip/client/data/a.pak"), "keep me too");
  }
  std::string Outside(const std::string& rel = "") const { return m_scratch / ("outside/" + rel); }

  // The sandbox (home, configuration, temporary folder, server root, outside folders) without the
  // two roots, and without what `alsoSkip` names below the scratch folder (the player's own disk).
  std::map<std::string, std::string> Sandbox(const std::vector<std::string>& alsoSkip = {}) const {
    const fs::path root = fs::path(std::getenv("HOME")).parent_path();
    const std::string scratch = fs::relative(m_scratch.path(), root).string();
    std::vector<std::string> skip = {scratch + "/game"};
    for (const std::string& s : alsoSkip) skip.push_back(scratch + "/" + s);
    return TreeState(root, skip);
  }
  void ExpectSandboxUnchanged(const std::map<std::string, std::string>& before,
                              const std::vector<std::string>& alsoSkip = {}) const {
    const std::map<std::string, std::string> after = Sandbox(alsoSkip);
    for (const auto& [path, value] : before) {
      auto it = after.find(path);
      if (it == after.end()) {
        ADD_FAILURE() << "removed outside the roots: " << path;
      } else if (it->second != value) {
        ADD_FAILURE() << "changed outside the roots: " << path;
      }
    }
    for (const auto& [path, value] : after) {
      if (!before.count(path)) ADD_FAILURE() << "made outside the roots: " << path;
    }
  }
  int32_t Run(bool (ProcedureManager::*start)(const std::string&)) {
    m_runStart = m_window->all().size();
    EXPECT_TRUE((m_manager.get()->*start)(Base()));
    EXPECT_TRUE(RunUntil(0, 60000));
    return m_manager->LastResult();
  }
  // Whether the window saw the message during the last run.
  bool Saw(uint32_t message) const {
    const auto& all = m_window->all();
    for (size_t i = m_runStart; i < all.size(); ++i) {
      if (all[i].message == message) return true;
    }
    return false;
  }
  int32_t Repair() { return Run(&ProcedureManager::StartGameRepair); }
  int32_t Install() { return Run(&ProcedureManager::StartGameInstall); }
  int32_t Patch() { return Run(&ProcedureManager::StartGamePatch); }
  std::string PagePath(const std::string& name) const {
    return ServerRoot() + "/GH/PCOB/InstallVersion/InstallPage_1.0/" + name;
  }
  size_t m_runStart = 0;
};

// Links placed where the procedures write: a client file linked to a read-only file outside, the
// working folders linked to a folder outside. Each is replaced or removed, never written through.
TEST_F(HostileServer, LinksInTheRootsAreReplacedNeverWrittenThrough) {
  PublishRelease("1.0", kRelease10, "--package-size 1");

  // Install: a client file and the install folder are links.
  fs::create_directories(Game("client/data"));
  fs::create_symlink(Outside("victim.txt"), Game("client/data/a.pak"));
  fs::create_directories(Launcher());
  fs::create_symlink(Outside("victims"), Launcher("temp_game_install"));
  auto before = Sandbox();
  EXPECT_EQ(Install(), 1);
  ExpectSandboxUnchanged(before);
  EXPECT_FALSE(fs::is_symlink(Game("client/data/a.pak")));
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");

  // Repair: a client file linked to an outside file with the right size and CRC, and the
  // download folder a link.
  fs::remove(Game("client/data/a.pak"));
  fs::create_symlink(Outside("victim.txt"), Game("client/data/a.pak"));
  fs::remove_all(Launcher("temp_game"));
  fs::create_symlink(Outside("victims"), Launcher("temp_game"));
  before = Sandbox();
  EXPECT_EQ(Repair(), 15);  // the link was replaced by the file
  ExpectSandboxUnchanged(before);
  EXPECT_FALSE(fs::is_symlink(Game("client/data/a.pak")));
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");

  // Patch: the engine's working folder, the step folder and a changed client file are links.
  PublishRelease("1.1", kRelease11, "--package-size 1");
  fs::remove(Game("client/Gearhollow.exe"));
  fs::create_symlink(Outside("victim.exe"), Game("client/Gearhollow.exe"));
  fs::create_symlink(Outside("victims"), Launcher("TempUpdata"));
  fs::create_directories(Launcher("temp_patch"));
  fs::create_symlink(Outside("victims"), Launcher("temp_patch/AutoPatch_1.0_1.1"));
  before = Sandbox();
  EXPECT_EQ(Patch(), 17);
  ExpectSandboxUnchanged(before);
  EXPECT_FALSE(fs::is_symlink(Game("client/Gearhollow.exe")));
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  EXPECT_EQ(ReadFile(Outside("victims/precious.txt")), "keep me");
}

// A folder the player moved to another disk and linked back into the client keeps receiving the
// client's own files; the link stays, and nothing else outside changes.
TEST_F(HostileServer, APlayersFolderLinkInsideTheClientIsFollowed) {
  PublishRelease("1.0", kRelease10, "--package-size 1");
  fs::create_directories(Outside("disk2/big"));
  fs::create_directories(Game("client"));
  fs::create_symlink(Outside("disk2/big"), Game("client/big"));
  const std::vector<std::string> playersDisk = {"outside/disk2"};

  auto before = Sandbox(playersDisk);
  EXPECT_EQ(Install(), 1);
  ExpectSandboxUnchanged(before, playersDisk);
  EXPECT_TRUE(fs::is_symlink(Game("client/big")));
  EXPECT_TRUE(ReadFile(Outside("disk2/big/level.dat")) == kRelease10.at("client/big/level.dat"));
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");

  PublishRelease("1.1", kRelease11, "--package-size 1");
  before = Sandbox(playersDisk);
  EXPECT_EQ(Patch(), 17);
  ExpectSandboxUnchanged(before, playersDisk);
  EXPECT_TRUE(fs::is_symlink(Game("client/big")));
  EXPECT_TRUE(ReadFile(Outside("disk2/big/level.dat")) == kRelease11.at("client/big/level.dat"));
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
}

// A published file list that is not a whole list is refused before anything is deleted (9).
TEST_F(HostileServer, RepairRefusesAListThatIsNotAFileList) {
  PublishRelease("1.0", kRelease10, "--package-size 1");
  InstallReleaseByCopy("1.0");
  const std::string listPath = "/GH/PCOB/GameVersion/Game_1.0/GameInfo.ini";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"HTML page", "<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1></body></html>\n"},
      {"empty body", ""},
      {"garbage", Bytes(3000, 9)},
      {"no [Version]", "[FileList]\r\nFileCount=1\r\nFile0=client\\x.txt,00,00,1,0\r\n"},
      {"no [FileList]", "[Version]\r\nVersion=1.0\r\n"},
      {"no file while the installed list has some", "[Version]\r\nVersion=1.0\r\n[FileList]\r\nFileCount=0\r\n"},
      {"cut off",
       "[Version]\r\nVersion=1.0\r\n[FileList]\r\nFileCount=5\r\n"
       "File0=client\\Gearhollow.exe,D41D8CD98F00B204E9800998ECF8427E,00000000,0,0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_server.SetFile(listPath, c.body);
    const auto before = Sandbox();
    EXPECT_EQ(Repair(), 9);
    ExpectSandboxUnchanged(before);
    EXPECT_EQ(DiffAgainstRelease("1.0"), "") << "a file was deleted or changed";
    EXPECT_TRUE(Saw(NM_GAME_REPAIR_FAIL_CMP_GAMEINFO));
  }
  m_server.RemoveFile(listPath);
  EXPECT_EQ(Repair(), 14);
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");
}

// An install description that names no package is a failure, never a finished install.
TEST_F(HostileServer, AnInstallDescriptionWithoutPackagesFails) {
  PublishRelease("1.0", kRelease10, "--package-size 1");
  const std::string description = "/GH/PCOB/InstallVersion/InstallPage_1.0/intallinfo_1.0.ini";
  for (const char* body : {"[Packages]\r\nPackageNum=0\r\n", "<html>gone</html>"}) {
    SCOPED_TRACE(body);
    m_server.SetFile(description, body);
    const auto before = Sandbox();
    EXPECT_EQ(Install(), 9);
    ExpectSandboxUnchanged(before);
    EXPECT_TRUE(Saw(NM_INSTALL_PAGE_MISSING));
    EXPECT_FALSE(Saw(NM_INSTALL_PAGE_DONE));
    EXPECT_FALSE(fs::exists(Game("GameInfo.ini")));
  }
  m_server.RemoveFile(description);
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");
}

// A history claiming two billion steps costs what its sections cost.
TEST_F(HostileServer, PatchNumIsBoundedByTheSectionsTheHistoryHolds) {
  PublishRelease("1.0", kRelease10, "--package-size 1");
  PublishRelease("1.1", kRelease11, "--package-size 1");
  InstallReleaseByCopy("1.0");
  m_server.SetFile("/GH/PCOB/AutoPatch/AutoPatch.ini",
                   "[PatchHistory]\r\nPatchNum=2000000000\r\nVersionNow=1.1\r\n"
                   "[Patch_0]\r\nVersionFrom=1.0\r\nVersionTo=1.1\r\n");
  const auto before = Sandbox();
  EXPECT_EQ(Patch(), 17);
  ExpectSandboxUnchanged(before);
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
}

// Flips the CRC-32 an entry's headers give (central directory and local header).
void BreakEntryCrc(const std::string& zipPath, const std::string& entryName) {
  std::string zip = ReadFile(zipPath);
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(zip[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  size_t at = u32(end + 16);
  for (uint32_t i = 0; i < u16(end + 10); ++i) {
    const size_t nameLength = u16(at + 28);
    if (zip.compare(at + 46, nameLength, entryName) == 0) {
      const size_t local = u32(at + 42);
      zip[at + 16] = static_cast<char>(zip[at + 16] ^ 0x5A);
      zip[local + 14] = static_cast<char>(zip[local + 14] ^ 0x5A);
      WriteFile(zipPath, zip);
      return;
    }
    at += 46 + nameLength + u16(at + 30) + u16(at + 32);
  }
  FAIL() << entryName << " is not in " << zipPath;
}

// A package whose entry does not match its CRC-32 fails the install even though the package's
// MD5 was made to match; the repair that follows (the window's next step) makes the client exact.
TEST_F(HostileServer, AnEntryWhoseCrcDiffersFailsTheInstall) {
  PublishRelease("1.0", kRelease10);  // one package
  std::string package;
  for (const auto& e : fs::directory_iterator(PagePath(""))) {
    if (e.path().extension() == ".zip") package = e.path().string();
  }
  ASSERT_FALSE(package.empty());
  std::string oldMd5, newMd5;
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(package, oldMd5));
  BreakEntryCrc(package, "client/data/b.pak");
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(package, newMd5));
  std::string description = ReadFile(PagePath("intallinfo_1.0.ini"));
  ASSERT_NE(description.find(oldMd5), std::string::npos) << "the description is expected in plain text";
  description.replace(description.find(oldMd5), oldMd5.size(), newMd5);
  WriteFile(PagePath("intallinfo_1.0.ini"), description);

  const auto before = Sandbox();
  EXPECT_EQ(Install(), 9);
  ExpectSandboxUnchanged(before);
  EXPECT_TRUE(Saw(NM_INSTALL_PAGE_UNZIP_FAIL));
  EXPECT_NE(Log().find("entry CRC does not match"), std::string::npos);
  EXPECT_FALSE(fs::exists(Game("client/data/b.pak")));

  EXPECT_EQ(Repair(), 15);
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");
}

}  // namespace
}  // namespace qmtest
