// The second and third base deliver what the first cannot: every file of an install and of a
// patch comes from the first base that has it, after the bases before it failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>

#include "Procedure/ProcedureGameInstall.h"
#include "Procedure/ProcedureGamePatch.h"
#include "ProcedureFixture.h"
#include "common/notifications/Notifications.h"
#include "common/notifications/ProcedureResults.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

struct BackupCase {
  const char* name;
  bool firstDown;  // the first base's server does not answer at all (else it answers 404)
  int deliverer;   // 2 or 3: the only base whose server holds the release
};

const BackupCase kBackupCases[] = {
    {"FirstDownSecondDelivers", true, 2},
    {"FirstLacksTheFilesSecondDelivers", false, 2},
    {"FirstAndSecondLackTheFilesThirdDelivers", false, 3},
    {"FirstDownSecondLacksTheFilesThirdDelivers", true, 3},
};

void PrintTo(const BackupCase& c, std::ostream* os) {
  *os << c.name;
}

std::map<std::string, std::string> ReleaseFiles(const std::string& version) {
  return {{"client/Gearhollow.exe", "executable " + version},
          {"client/data/a.pak", std::string(20000, 'a') + version},
          {"client/数据/铁原.txt", "版本 " + version}};
}

class BackupBases : public ProcedureFixture, public ::testing::WithParamInterface<BackupCase> {
 protected:
  void SetUp() override {
    ProcedureFixture::SetUp();
    fs::create_directories(m_scratch / "empty");
    auto* install = static_cast<ProcedureGameInstall*>(m_manager->GetProcedure(PROCEDURE_ID_GAME_INSTALL));
    auto* patch = static_cast<ProcedureGamePatch*>(m_manager->GetProcedure(PROCEDURE_ID_GAME_PATCH));
    install->SetBackupUrl(m_second.Url("/GH/PCOB"));
    install->SetBackupUrl2(m_third.Url("/GH/PCOB"));
    patch->SetBackupUrl(m_second.Url("/GH/PCOB"));
    patch->SetBackupUrl2(m_third.Url("/GH/PCOB"));
  }

  HttpTestServer& ServerOf(int base) { return base == 1 ? m_server : base == 2 ? m_second : m_third; }

  // Only the deliverer serves the published root; the others serve an empty folder (or nothing).
  void ServeOnlyFromTheDeliverer() {
    for (int base = 1; base <= 3; ++base) {
      ServerOf(base).ServeFolder(base == GetParam().deliverer ? ServerRoot() : m_scratch / "empty");
    }
    if (GetParam().firstDown) m_server.Stop();
  }

  static std::map<std::string, size_t> CountsByPath(const HttpTestServer& server) {
    std::map<std::string, size_t> counts;
    for (const HttpRequestRecord& r : server.Requests()) ++counts[r.path];
    return counts;
  }

  // The deliverer was asked once for every file; each live base before it six times (one
  // DownloadFile) for each of those files; the bases after it never.
  void ExpectEveryFileCameFromTheDeliverer(size_t minimumFiles) {
    const int deliverer = GetParam().deliverer;
    std::map<std::string, size_t> delivered = CountsByPath(ServerOf(deliverer));
    EXPECT_GE(delivered.size(), minimumFiles);
    for (const auto& [path, count] : delivered) EXPECT_EQ(count, 1u) << path;
    for (int base = 1; base < deliverer; ++base) {
      std::map<std::string, size_t> failed = CountsByPath(ServerOf(base));
      if (base == 1 && GetParam().firstDown) {
        EXPECT_TRUE(failed.empty());
        continue;
      }
      std::map<std::string, size_t> expected;
      for (const auto& entry : delivered) expected[entry.first] = 6;
      EXPECT_EQ(failed, expected) << "base " << base;
    }
    for (int base = deliverer + 1; base <= 3; ++base) {
      EXPECT_TRUE(ServerOf(base).Requests().empty()) << "base " << base;
    }
  }

  HttpTestServer m_second;
  HttpTestServer m_third;
};

TEST_P(BackupBases, InstallTakesEveryFileFromTheFirstBaseThatHasIt) {
  PublishRelease("1.0", ReleaseFiles("1.0"));
  ServeOnlyFromTheDeliverer();
  ASSERT_TRUE(m_manager->StartGameInstall(Base()));
  ASSERT_TRUE(RunUntil(0, 60000));
  EXPECT_EQ(m_window->all().back().message, NM_GAME_INSTALL_DONE);
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");
  // The version file, the description and at least one package.
  ExpectEveryFileCameFromTheDeliverer(3);
}

TEST_P(BackupBases, PatchTakesEveryFileFromTheFirstBaseThatHasIt) {
  PublishRelease("1.0", ReleaseFiles("1.0"));
  PublishRelease("1.1", ReleaseFiles("1.1"));
  InstallReleaseByCopy("1.0");
  ServeOnlyFromTheDeliverer();
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(0, 60000));
  EXPECT_EQ(m_window->all().back().message, NM_GAME_PATCH_DONE);
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  // The patch history, the step's description and at least one package.
  ExpectEveryFileCameFromTheDeliverer(3);
}

INSTANTIATE_TEST_SUITE_P(Fallback, BackupBases, ::testing::ValuesIn(kBackupCases),
                         [](const ::testing::TestParamInfo<BackupCase>& row) { return row.param.name; });

}  // namespace
}  // namespace qmtest
