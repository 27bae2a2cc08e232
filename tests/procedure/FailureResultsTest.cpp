// How the game patch and the install end when the server's files are unusable: each failure
// ends the run with its own result, notification and run-log line, and leaves the client alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "Procedure/ProcedureGameInstall.h"
#include "Procedure/ProcedureGamePatch.h"
#include "ProcedureFixture.h"
#include "common/notifications/Notifications.h"
#include "common/notifications/ProcedureResults.h"
#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

// Package bytes that are no zip archive: the patch engine cannot unpack them.
const char kPackage[] = "package bytes, not a zip archive";

// Gives the MD5 of `bytes` as hex text. The size is cast to uint32_t, which is enough for the
// short strings used here.
std::string Md5Of(const std::string& bytes) {
  std::string hex;
  RvChecksum_MD5::Instance()->MakeBufferHex(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<uint32_t>(bytes.size()), hex);
  return hex;
}

// "{MD5}" and "{SIZE}" stand for the MD5 text and the size of kPackage.
std::string Fill(std::string text) {
  const std::string package = kPackage;
  // Every occurrence of each field is replaced. The search restarts from the front, and that ends
  // because neither hex digits nor decimal digits contain "{MD5}" or "{SIZE}". kPackage holds 32
  // characters, so "{SIZE}" becomes "32".
  for (const auto& [field, value] :
       {std::pair<std::string, std::string>{"{MD5}", Md5Of(package)}, {"{SIZE}", std::to_string(package.size())}}) {
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field))
      text.replace(at, field.size(), value);
  }
  return text;
}

// Counts the recorded requests whose path ends with `name`. A suffix such as "/p0.zip" therefore
// matches the same file under /GH/PCOB, /second/GH/PCOB and /third/GH/PCOB.
size_t CountEndingWith(const HttpTestServer& server, const std::string& name) {
  size_t count = 0;
  for (const HttpRequestRecord& r : server.Requests()) {
    // The length test runs first so that `r.path.size() - name.size()` cannot wrap around for a
    // short path. The bool adds 0 or 1.
    count += r.path.size() >= name.size() && r.path.compare(r.path.size() - name.size(), name.size(), name) == 0;
  }
  return count;
}

// The second and third base are folders of the test server that hold nothing.
class FailureFixture : public ProcedureFixture {
 protected:
  // The tests put files only under /GH/PCOB, so every request that reaches the second or third
  // base finds nothing. Those requests still count in the "over all three bases" figures of the
  // case tables.
  void SetUp() override {
    ProcedureFixture::SetUp();
    // The static_cast relies on each procedure id returning a procedure of that class.
    auto* install = static_cast<ProcedureGameInstall*>(m_manager->GetProcedure(PROCEDURE_ID_GAME_INSTALL));
    auto* patch = static_cast<ProcedureGamePatch*>(m_manager->GetProcedure(PROCEDURE_ID_GAME_PATCH));
    install->SetBackupUrl(m_server.Url("/second/GH/PCOB"));
    install->SetBackupUrl2(m_server.Url("/third/GH/PCOB"));
    patch->SetBackupUrl(m_server.Url("/second/GH/PCOB"));
    patch->SetBackupUrl2(m_server.Url("/third/GH/PCOB"));
  }
  // Checks the run's result, the last notification the window received, and one line of the run
  // log. If the window got no notification at all, the ASSERT ends only this helper, not the
  // calling test.
  void ExpectEnd(int32_t result, uint32_t notification, const std::string& logLine) {
    EXPECT_EQ(m_manager->LastResult(), result);
    ASSERT_FALSE(m_window->all().empty());
    EXPECT_EQ(m_window->all().back().message, notification);
    EXPECT_NE(Log().find(logLine), std::string::npos) << "no \"" << logLine << "\" in\n" << Log();
  }
};

// ---- Game patch: the installed client is 1.0, the history has one step 1.0 -> 1.1. ----

const char kHistory[] =
    "[PatchHistory]\r\nPatchNum=1\r\nVersionNow=1.1\r\n[Patch_0]\r\nVersionFrom=1.0\r\nVersionTo=1.1\r\n";
const char kStepDescription[] =
    "[PatchVersion]\r\nVersionOld=1.0\r\nVersionNew=1.1\r\n[Packages]\r\nPackageNum=1\r\nPackage0=p0.zip,0,{SIZE},{MD5}"
    "\r\n";

// One row per way a patch run fails. The expected request counts tell a failure on the first read
// apart from one found after the package was fetched.
struct PatchCase {
  const char* name;
  const char* history;      // nullptr: on no base
  const char* description;  // nullptr: on no base
  int32_t result;
  uint32_t notification;
  const char* logLine;
  // The expected request counts for the history file, the step description and p0.zip.
  size_t historyRequests, descriptionRequests, packageRequests;  // over all three bases
  bool packageKept;  // the last download of the package stays in the step folder
};

// gtest prints a parameter through this overload, so failure messages show the case name instead
// of the struct's raw bytes.
void PrintTo(const PatchCase& c, std::ostream* os) {
  *os << c.name;
}

// In PackageMd5NeverMatches, the description names an MD5 that the served package never has. The
// package is fetched 3 times and its last download stays on disk. PackageEntryMissing claims
// PackageNum=2 but holds only Package0.
const PatchCase kPatchCases[] = {
    {"HistoryOnNoBase", nullptr, kStepDescription, 10, NM_GAME_PATCH_FAIL_PATCH_FILE,
     "LINE=163 ,Analysis Error, DownloadFile error", 18, 0, 0, false},
    {"PackageMd5NeverMatches", kHistory,
     "[PatchVersion]\r\nVersionOld=1.0\r\nVersionNew=1.1\r\n[Packages]\r\nPackageNum=1\r\n"
     "Package0=p0.zip,0,{SIZE},0123456789ABCDEF0123456789ABCDEF\r\n",
     10, NM_GAME_PATCH_FAIL_PATCH_FILE, "Line =398,PRO_GAME_PATCH_DOWNLOAD_ERROR", 1, 1, 3, true},
    {"PatchNumZero", "[PatchHistory]\r\nPatchNum=0\r\nVersionNow=1.0\r\n", kStepDescription, 11,
     NM_GAME_PATCH_FAIL_ANALY_FILE, "LINE=95 ,patchCount <= 0 || m_strNowVersion.empty()", 1, 0, 0, false},
    {"PatchNumNegative",
     "[PatchHistory]\r\nPatchNum=-1\r\nVersionNow=1.1\r\n[Patch_0]\r\nVersionFrom=1.0\r\nVersionTo=1.1\r\n",
     kStepDescription, 11, NM_GAME_PATCH_FAIL_ANALY_FILE, "LINE=176 ,Analysis Error, ParseAllPatchList error", 1, 0, 0,
     false},
    {"VersionNowMissing", "[PatchHistory]\r\nPatchNum=1\r\n[Patch_0]\r\nVersionFrom=1.0\r\nVersionTo=1.1\r\n",
     kStepDescription, 11, NM_GAME_PATCH_FAIL_ANALY_FILE, "LINE=95 ,patchCount <= 0 || m_strNowVersion.empty()", 1, 0,
     0, false},
    {"DescriptionOnNoBase", kHistory, nullptr, 14, NM_GAME_PATCH_FAIL_DOWN_PATCHFILE, "LINE=266 ,DownloadFile", 1, 18,
     0, false},
    {"DescriptionVersionOldDiffers", kHistory,
     "[PatchVersion]\r\nVersionOld=0.9\r\nVersionNew=1.1\r\n[Packages]\r\nPackageNum=1\r\nPackage0=p0.zip,0,{SIZE},{"
     "MD5}\r\n",
     14, NM_GAME_PATCH_FAIL_DOWN_PATCHFILE, "names 0.9 --> 1.1", 1, 1, 0, false},
    {"DescriptionVersionNewDiffers", kHistory,
     "[PatchVersion]\r\nVersionOld=1.0\r\nVersionNew=1.2\r\n[Packages]\r\nPackageNum=1\r\nPackage0=p0.zip,0,{SIZE},{"
     "MD5}\r\n",
     14, NM_GAME_PATCH_FAIL_DOWN_PATCHFILE, "names 1.0 --> 1.2", 1, 1, 0, false},
    {"PackageEntryOfThreeFields", kHistory,
     "[PatchVersion]\r\nVersionOld=1.0\r\nVersionNew=1.1\r\n[Packages]\r\nPackageNum=1\r\nPackage0=p0.zip,0,{SIZE}\r\n",
     14, NM_GAME_PATCH_FAIL_DOWN_PATCHFILE, "LINE=304 ,vTemp.size()", 1, 1, 0, false},
    {"PackageEntryMissing", kHistory,
     "[PatchVersion]\r\nVersionOld=1.0\r\nVersionNew=1.1\r\n[Packages]\r\nPackageNum=2\r\nPackage0=p0.zip,0,{SIZE},{"
     "MD5}\r\n",
     14, NM_GAME_PATCH_FAIL_DOWN_PATCHFILE, "LINE=296 ,GetPrivateProfileString", 1, 1, 0, false},
    {"EngineCannotUnpack", kHistory, kStepDescription, 15, NM_GAME_PATCH_FAIL_FILE_UPDATE,
     "LINE=424 ,ret != CP_USER_SUCCESS", 1, 1, 1, true},
};

class PatchFailure : public FailureFixture, public ::testing::WithParamInterface<PatchCase> {};

// The installed client is version 1.0 with one file "old". The run must fail without touching that
// file or the installed list.
TEST_P(PatchFailure, EndsWithItsResultAndLeavesTheClientAlone) {
  const PatchCase& c = GetParam();
  WriteGameInfo(Game("GameInfo.ini"), "1.0", {{"client/a.txt", "old"}});
  WriteFile(Game("client/a.txt"), "old");
  // A snapshot of the installed list, compared byte for byte after the run.
  const std::string installedList = ReadFile(Game("GameInfo.ini"));
  const std::string step = "/GH/PCOB/AutoPatch/AutoPatch_1.0_1.1/";
  if (c.history) m_server.SetFile("/GH/PCOB/AutoPatch/AutoPatch.ini", c.history);
  if (c.description) m_server.SetFile(step + "patchinfo_1.0_1.1.ini", Fill(c.description));
  // The package is served in every case, so a zero package count means the run never asked for it.
  m_server.SetFile(step + "p0.zip", kPackage);

  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(0));
  ExpectEnd(c.result, c.notification, std::string(c.logLine));
  EXPECT_EQ(CountEndingWith(m_server, "/AutoPatch/AutoPatch.ini"), c.historyRequests);
  EXPECT_EQ(CountEndingWith(m_server, "/patchinfo_1.0_1.1.ini"), c.descriptionRequests);
  EXPECT_EQ(CountEndingWith(m_server, "/p0.zip"), c.packageRequests);
  // A kept package sits in the launcher's step folder, never in the game root.
  EXPECT_EQ(Exists(Launcher("temp_patch/AutoPatch_1.0_1.1/p0.zip")), c.packageKept);
  EXPECT_EQ(ReadFile(Game("client/a.txt")), "old");
  EXPECT_EQ(ReadFile(Game("GameInfo.ini")), installedList);
}

// The case name becomes the test name's suffix, so each name must be a valid gtest identifier:
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Results, PatchFailure, ::testing::ValuesIn(kPatchCases),
                         [](const ::testing::TestParamInfo<PatchCase>& row) { return row.param.name; });

// ---- Install: version 1.0 with one package on the first base. ----

const char kInstallDescription[] = "[Packages]\r\nPackageNum=1\r\nPackage0=p0.zip,0,{SIZE},{MD5}\r\n";

// One row per way an install run fails before any package is fetched.
struct InstallCase {
  const char* name;
  const char* description;         // nullptr: on no base
  bool enciphered;                 // the description is published enciphered
  // Lets a case give the launcher's local copy of the description other contents after the package
  // count was read but before the package entry is read again for the fetch.
  const char* rewriteBeforeFetch;  // non-null: the local description becomes this between count and fetch
  int32_t result;
  uint32_t notification;
  const char* logLine;
  int64_t packageCount;  // what NM_GAME_INSTALL_PACKAGE_COUNT told the window; -1: not sent
};

void PrintTo(const InstallCase& c, std::ostream* os) {
  *os << c.name;
}

// The rows marked "WhenFetching" pass the count with the good description, then fail on the
// rewritten copy. That is why they report a package count of 1.
const InstallCase kInstallCases[] = {
    {"DescriptionOnNoBase", nullptr, false, nullptr, 5, NM_GAME_INSTALL_FAIL_DOWN_INI, "LINE=91 ,DownloadFile", -1},
    {"PackageEntryOfThreeFields", "[Packages]\r\nPackageNum=1\r\nPackage0=p0.zip,0,{SIZE}\r\n", false, nullptr, 6,
     NM_GAME_INSTALL_FAIL_GET_FILESIZE, "LINE=118 ,vTemp.size()", -1},
    {"PackageEntryMissingWhenCounting", "[Packages]\r\nPackageNum=2\r\nPackage0=p0.zip,0,{SIZE},{MD5}\r\n", false,
     nullptr, 6, NM_GAME_INSTALL_FAIL_GET_FILESIZE, "LINE=110 ,GetPrivateProfileString", -1},
    {"PackageEntryGoneWhenFetching", kInstallDescription, false, "[Packages]\r\nPackageNum=1\r\n", 7,
     NM_GAME_INSTALL_FAIL_ANALY_INFO, "LINE=148 ,GetPrivateProfileString", 1},
    {"PackageEntryCutWhenFetching", kInstallDescription, false,
     "[Packages]\r\nPackageNum=1\r\nPackage0=p0.zip,0,{SIZE}\r\n", 7, NM_GAME_INSTALL_FAIL_ANALY_INFO,
     "LINE=157 ,vTemp.size()", 1},
    // The run reads the description as downloaded and finds no package in it; the patch engine
    // deciphers it, looks for the package in the install folder and fails.
    {"EncipheredDescription", kInstallDescription, true, nullptr, 9, NM_GAME_INSTALL_FAIL_UNZIP_PAGE,
     "LINE=232 ,ret != CP_USER_SUCCESS", 0},
};

class InstallFailure : public FailureFixture, public ::testing::WithParamInterface<InstallCase> {};

// Version 1.0 is published with one package, and every case must end before the package is
// requested.
TEST_P(InstallFailure, EndsWithItsResultAndInstallsNothing) {
  const InstallCase& c = GetParam();
  const std::string page = "/GH/PCOB/InstallVersion/InstallPage_1.0/";
  m_server.SetFile("/GH/PCOB/InstallVersion/version", "1.0\r\n");
  if (c.description) {
    std::string description = Fill(c.description);
    // The key from MakeInfoKey enciphers a copy of the plain text into `description`. A failing
    // ASSERT here ends the test.
    if (c.enciphered) {
      unsigned char key[kInfoKeySize];
      MakeInfoKey(key);
      std::string plain = description;
      ASSERT_TRUE(EncipherInfoText(key, plain, &description));
    }
    m_server.SetFile(page + "intallinfo_1.0.ini", description);
  }
  m_server.SetFile(page + "p0.zip", kPackage);
  // The window handles the package count while the run waits between the count and the fetch.
  m_window->onNotification = [&](const Notification& n) {
    if (n.message == NM_GAME_INSTALL_PACKAGE_COUNT && c.rewriteBeforeFetch) {
      WriteFile(Launcher("temp_game_install/InstallPage_1.0/intallinfo_1.0.ini"), Fill(c.rewriteBeforeFetch));
    }
  };

  ASSERT_TRUE(m_manager->StartGameInstall(Base()));
  ASSERT_TRUE(RunUntil(0));
  ExpectEnd(c.result, c.notification, std::string(c.logLine));
  // If several package counts were sent, the last one wins. The value stays -1 when none was sent.
  int64_t told = -1;
  for (const Notification& n : m_window->all()) {
    if (n.message == NM_GAME_INSTALL_PACKAGE_COUNT) told = n.lParam;
  }
  EXPECT_EQ(told, c.packageCount);
  // This checks only the first base's path, the only place p0.zip is served.
  EXPECT_TRUE(m_server.RequestsFor(page + "p0.zip").empty());
  // NM_INSTALL_PAGE_MISSING is expected exactly in the result-9 rows, which here means
  // EncipheredDescription.
  EXPECT_EQ(m_window->Saw(NM_INSTALL_PAGE_MISSING), c.result == 9);
  EXPECT_FALSE(fs::exists(Game("client")));
}

INSTANTIATE_TEST_SUITE_P(Results, InstallFailure, ::testing::ValuesIn(kInstallCases),
                         [](const ::testing::TestParamInfo<InstallCase>& row) { return row.param.name; });

// ---- A package no base delivers right: three rounds over the three bases, then the run ends. ----

size_t Occurrences(const std::string& text, const std::string& part) {
  // The search restarts one past each match, so overlapping matches count: "aa" occurs 3 times in
  // "aaaa".
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One row per way the package itself fails after a valid description. The round line must appear
// three times and the final line once.
struct PackageCase {
  const char* name;
  bool install;     // else the patch step 1.0 -> 1.1
  bool wrongBytes;  // the first base serves bytes of another MD5; else no base has the package
  int32_t result;
  uint32_t notification;
  const char* roundLine;  // written in each of the three rounds
  const char* finalLine;
  // With wrong bytes on the first base the package is requested 3 times. With no package anywhere
  // the rows expect 54 requests.
  size_t packageRequests;  // over all three bases
};

void PrintTo(const PackageCase& c, std::ostream* os) {
  *os << c.name;
}

// The patch and install rows share the final text "PRO_GAME_PATCH_DOWNLOAD_ERROR" but differ in
// the line it gives and in result and notification.
const PackageCase kPackageCases[] = {
    {"PatchPackageOfAnotherMd5", false, true, 10, NM_GAME_PATCH_FAIL_PATCH_FILE, "Line =394,DownFile Md5 Warning",
     "Line =398,PRO_GAME_PATCH_DOWNLOAD_ERROR", 3},
    {"PatchPackageOnNoBase", false, false, 10, NM_GAME_PATCH_FAIL_PATCH_FILE, "LINE=382 ,DownloadFile",
     "Line =398,PRO_GAME_PATCH_DOWNLOAD_ERROR", 54},
    {"InstallPackageOfAnotherMd5", true, true, 8, NM_GAME_INSTALL_FAIL_DOWN_PAGE, "Line =206,DownFile Md5 Warning",
     "Line =210,PRO_GAME_PATCH_DOWNLOAD_ERROR", 3},
    {"InstallPackageOnNoBase", true, false, 8, NM_GAME_INSTALL_FAIL_DOWN_PAGE, "LINE=194 ,DownloadFile",
     "Line =210,PRO_GAME_PATCH_DOWNLOAD_ERROR", 54},
};

class PackageFailure : public FailureFixture, public ::testing::WithParamInterface<PackageCase> {};

// Sets up either an install of 1.0 or a patch of an installed 1.0 to 1.1. In both, the description
// names kPackage's size and MD5.
TEST_P(PackageFailure, EndsAfterThreeRoundsOverEveryBase) {
  const PackageCase& c = GetParam();
  std::string folder;
  if (c.install) {
    folder = "/GH/PCOB/InstallVersion/InstallPage_1.0/";
    m_server.SetFile("/GH/PCOB/InstallVersion/version", "1.0\r\n");
    m_server.SetFile(folder + "intallinfo_1.0.ini", Fill(kInstallDescription));
  } else {
    folder = "/GH/PCOB/AutoPatch/AutoPatch_1.0_1.1/";
    WriteGameInfo(Game("GameInfo.ini"), "1.0", {{"client/a.txt", "old"}});
    WriteFile(Game("client/a.txt"), "old");
    m_server.SetFile("/GH/PCOB/AutoPatch/AutoPatch.ini", kHistory);
    m_server.SetFile(folder + "patchinfo_1.0_1.1.ini", Fill(kStepDescription));
  }
  // Bytes of another MD5 are served only on the first base. Otherwise p0.zip is on no base at all.
  if (c.wrongBytes) m_server.SetFile(folder + "p0.zip", "bytes of another MD5");

  ASSERT_TRUE(c.install ? m_manager->StartGameInstall(Base()) : m_manager->StartGamePatch(Base()));
  // The longer 60000 limit leaves room for three rounds over all three bases.
  ASSERT_TRUE(RunUntil(0, 60000));
  ExpectEnd(c.result, c.notification, c.finalLine);
  EXPECT_EQ(Occurrences(Log(), c.roundLine), 3u) << Log();
  // The final line must appear exactly once, so the run ends after the third round instead of
  // starting another.
  EXPECT_EQ(Occurrences(Log(), c.finalLine), 1u);
  EXPECT_EQ(CountEndingWith(m_server, "/p0.zip"), c.packageRequests);
  // The install says once that a package is being downloaded; the patch has no such notice.
  EXPECT_EQ(m_window->Messages({NM_GAME_INSTALL_DOWNLOAD_BEGIN}).size(), c.install ? 1u : 0u);
  // A failed install must leave no client folder. A failed patch must leave the 1.0 file as it
  // was.
  if (c.install) {
    EXPECT_FALSE(fs::exists(Game("client")));
  } else {
    EXPECT_EQ(ReadFile(Game("client/a.txt")), "old");
  }
}

// The cases are named by their `name` field, as in the other two suites.
INSTANTIATE_TEST_SUITE_P(Results, PackageFailure, ::testing::ValuesIn(kPackageCases),
                         [](const ::testing::TestParamInfo<PackageCase>& row) { return row.param.name; });

}  // namespace
}  // namespace qmtest
