// Install packages made by the common archivers, from one fixture folder with Chinese and Latin
// names, installed through the HTTP server and compared with the folder byte for byte (and the
// program's execute permission, where the archiver keeps Unix modes).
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

const std::map<std::string, std::string>& ClientFiles() {
  static const std::map<std::string, std::string> files = {
      {"client/Gearhollow.exe", "MZ" + Bytes(120000, 1)},
      {"client/脚本/脚本_0008.lua", "print('铁原')\n"},
      {"client/资源/中文名.txt", std::string(20000, 'x') + "汉字"},
      {"client/Latin/ReadMe.txt", "plain latin name"},
      {"client/Latin/readme.txt", "differs only in case"},
      {"client/data/level.dat", Bytes(300000, 2)},
      {"client/empty.cfg", ""},
  };
  return files;
}

// ZipInfo.from_file keeps the file's mode; force_zip64 writes zip64 records for every entry. For
// code page 936 the names are stored as those bytes without the UTF-8 flag, as Chinese Windows
// archivers store them (zipfile itself writes only ASCII or flagged UTF-8 names).
std::string PythonZip(bool zip64, bool codePage936) {
  return std::string("python3 -c \"import os, sys, zipfile\n") +
         (codePage936 ? "zipfile.ZipInfo._encodeFilenameFlags = lambda i: (i.filename.encode('gbk'), i.flag_bits)\n"
                      : "") +
         "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
         "for root, dirs, files in os.walk('client'):\n"
         "  for f in files:\n"
         "    path = os.path.join(root, f)\n"
         "    info = zipfile.ZipInfo.from_file(path)\n"
         "    info.compress_type = zipfile.ZIP_DEFLATED\n"
         "    with open(path, 'rb') as src, z.open(info, 'w', force_zip64=" +
         (zip64 ? "True" : "False") +
         ") as dst:\n"
         "      dst.write(src.read())\n"
         "z.write('GameInfo.ini')\n"
         "z.close()\" ../pkg.zip";
}

struct Archiver {
  const char* name;
  const char* tool;  // looked for on PATH
  std::string command;
  bool keepsModes;
};

const std::vector<Archiver>& Archivers() {
  static const std::vector<Archiver> archivers = {
      {"InfoZipDeflated", "zip", "zip -q -r ../pkg.zip client GameInfo.ini", true},
      {"InfoZipStored", "zip", "zip -q -r -0 ../pkg.zip client GameInfo.ini", true},
      {"SevenZip", "7zz", "7zz a -tzip -bso0 -bsp0 ../pkg.zip client GameInfo.ini", true},
      // 7-Zip for Linux still writes UTF-8 names (bit 11) with -mcp=936.
      {"SevenZipCodePage936", "7zz", "7zz a -tzip -mcp=936 -bso0 -bsp0 ../pkg.zip client GameInfo.ini", true},
      {"Bsdtar", "bsdtar", "bsdtar --format zip -cf ../pkg.zip client GameInfo.ini", true},
      {"PythonZipfile", "python3", PythonZip(false, false), true},
      {"PythonZipfileZip64", "python3", PythonZip(true, false), true},
      {"PythonZipfileCodePage936", "python3", PythonZip(false, true), true},
  };
  return archivers;
}

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Info-ZIP's zip marks names as UTF-8 only when it can switch to the locale "en_US.UTF-8"; a
// private copy (LOCPATH) spares the machine a generated locale. Empty when it cannot be made.
std::string EnglishUtf8LocaleFolder(const std::string& parent) {
  const std::string folder = parent + "/locales";
  const std::string command = "localedef -i en_US -f UTF-8 '" + folder + "/en_US.UTF-8' > /dev/null 2>&1";
  fs::create_directories(folder);
  return std::system(command.c_str()) == 0 ? folder : std::string();
}

class ForeignPackages : public ProcedureFixture, public ::testing::WithParamInterface<Archiver> {};

TEST_P(ForeignPackages, InstallExactlyTheFolderTheyWereMadeFrom) {
  const Archiver& archiver = GetParam();
  if (!OnPath(archiver.tool)) GTEST_SKIP() << archiver.tool << " is missing (scripts/setup.sh installs it)";

  const std::string source = m_scratch / "source";
  for (const auto& [path, content] : ClientFiles()) WriteFile(source + "/" + path, content);
  fs::permissions(source + "/client/Gearhollow.exe", fs::perms::owner_exec | fs::perms::group_exec,
                  fs::perm_options::add);
  WriteGameInfo(source + "/GameInfo.ini", "1.0", ClientFiles());
  std::string locales;
  if (std::string(archiver.tool) == "zip") {
    locales = EnglishUtf8LocaleFolder(m_scratch.path());
    if (locales.empty()) GTEST_SKIP() << "localedef cannot make en_US.UTF-8 (Debian package locales)";
  }
  const std::string command = "cd '" + source + "' && LOCPATH='" + locales + "' LC_ALL=C.UTF-8 " + archiver.command;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::string page = ServerRoot() + "/GH/PCOB/InstallVersion/InstallPage_1.0/";
  fs::create_directories(page);
  fs::rename(m_scratch / "pkg.zip", page + "pkg.zip");
  std::string md5;
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(page + "pkg.zip", md5));
  WriteFile(ServerRoot() + "/GH/PCOB/InstallVersion/version", "1.0\r\n");
  WriteFile(page + "intallinfo_1.0.ini", "[Packages]\r\nPackageNum=1\r\nPackage0=pkg.zip,8," +
                                             std::to_string(fs::file_size(page + "pkg.zip")) + "," + md5 + "\r\n");

  ASSERT_TRUE(m_manager->StartGameInstall(Base()));
  ASSERT_TRUE(RunUntil(0, 60000));
  EXPECT_EQ(m_manager->LastResult(), 1) << Log();
  EXPECT_TRUE(m_window->Saw(NM_INSTALL_PAGE_DONE));

  std::string diff;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), source).string();
    if (!fs::is_regular_file(Game(relative)) || ReadFile(Game(relative)) != ReadFile(entry.path().string())) {
      diff += "differs: " + relative + "\n";
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(Game())) {
    const std::string relative = fs::relative(entry.path(), Game()).string();
    if (relative.rfind("Launcher", 0) == 0 || !entry.is_regular_file()) continue;
    if (!fs::exists(source + "/" + relative)) diff += "extra: " + relative + "\n";
  }
  EXPECT_EQ(diff, "");
  if (archiver.keepsModes) {
    EXPECT_NE(fs::status(Game("client/Gearhollow.exe")).permissions() & fs::perms::owner_exec, fs::perms::none)
        << "the program lost its execute permission";
  }
}

INSTANTIATE_TEST_SUITE_P(Archivers, ForeignPackages, ::testing::ValuesIn(Archivers()),
                         [](const ::testing::TestParamInfo<Archiver>& archiver) { return archiver.param.name; });

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

class FileModes : public ProcedureFixture {
 protected:
  // Publishes a release whose program is executable in the publisher's folder.
  void PublishWithExecutableProgram(const std::string& version, const std::map<std::string, std::string>& files) {
    const std::string program = m_scratch / ("releases/" + version + "/client/Gearhollow.exe");
    WriteFile(program, "");
    fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add);
    PublishRelease(version, files, "--package-size 1");
  }
  bool Executable(const std::string& path) const {
    return (fs::status(Game(path)).permissions() & fs::perms::owner_exec) != fs::perms::none;
  }
};

// The program stays executable through the install, a patch step that changes it by a delta, and
// a repair that replaces it.
TEST_F(FileModes, TheProgramStaysExecutableThroughInstallPatchAndRepair) {
  const std::string program = "MZ" + Bytes(200000, 7);
  PublishWithExecutableProgram("1.0", {{"client/Gearhollow.exe", program}, {"client/data.txt", "data 1.0"}});
  ASSERT_TRUE(m_manager->StartGameInstall(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_INSTALL_DONE, 60000));
  EXPECT_TRUE(Executable("client/Gearhollow.exe"));
  EXPECT_FALSE(Executable("client/data.txt"));

  PublishWithExecutableProgram("1.1", {{"client/Gearhollow.exe", std::string(program).replace(900, 4, "v1.1")},
                                       {"client/data.txt", "data 1.1"}});
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_DONE, 60000));
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  EXPECT_TRUE(Executable("client/Gearhollow.exe"));

  WriteFile(Game("client/Gearhollow.exe"), "damaged");
  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_DONE, 60000));
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  EXPECT_TRUE(Executable("client/Gearhollow.exe"));
}

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

class ListCheck : public ProcedureFixture {
 protected:
  // Publishes an install page of one package zipped from `files` plus a list of `listed`.
  void PublishPage(const std::map<std::string, std::string>& files, const std::map<std::string, std::string>& listed) {
    const std::string source = m_scratch / "page-source";
    fs::remove_all(source);
    for (const auto& [path, content] : files) WriteFile(source + "/" + path, content);
    WriteGameInfo(source + "/GameInfo.ini", "1.0", listed);
    const std::string page = ServerRoot() + "/GH/PCOB/InstallVersion/InstallPage_1.0/";
    fs::create_directories(page);
    fs::remove(page + "pkg.zip");
    const std::string command = "cd '" + source + "' && zip -q -r '" + page + "pkg.zip' .";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string md5;
    ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(page + "pkg.zip", md5));
    WriteFile(ServerRoot() + "/GH/PCOB/InstallVersion/version", "1.0\r\n");
    WriteFile(page + "intallinfo_1.0.ini", "[Packages]\r\nPackageNum=1\r\nPackage0=pkg.zip,3," +
                                               std::to_string(fs::file_size(page + "pkg.zip")) + "," + md5 + "\r\n");
  }
};

// A package whose files are not the ones its release lists (same size, other bytes; a file
// missing) never reads as installed: the install fails before the game root is touched.
TEST_F(ListCheck, APackageThatDiffersFromItsFileListIsNotInstalled) {
  if (!OnPath("zip")) GTEST_SKIP() << "zip is missing (scripts/setup.sh installs it)";
  const std::map<std::string, std::string> release = {{"client/a.txt", "right"}, {"client/b.txt", "bee"}};
  for (const auto& files : {std::map<std::string, std::string>{{"client/a.txt", "wrong"}, {"client/b.txt", "bee"}},
                            std::map<std::string, std::string>{{"client/a.txt", "right"}}}) {
    PublishPage(files, release);
    ASSERT_TRUE(m_manager->StartGameInstall(Base()));
    ASSERT_TRUE(RunUntil(0, 60000));
    EXPECT_EQ(m_manager->LastResult(), 9);
    EXPECT_TRUE(m_window->Saw(NM_INSTALL_PAGE_UNZIP_FAIL));
    EXPECT_FALSE(fs::exists(Game("GameInfo.ini")));
    EXPECT_FALSE(fs::exists(Game("client")));
  }
  PublishPage(release, release);
  ASSERT_TRUE(m_manager->StartGameInstall(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_INSTALL_DONE, 60000));
  EXPECT_EQ(ReadFile(Game("client/a.txt")), "right");
  EXPECT_EQ(ReadFile(Game("client/b.txt")), "bee");
}

}  // namespace
}  // namespace qmtest
