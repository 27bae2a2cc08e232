// The sample client of the run command: the same bytes on every run, and releases that differ
// the way a real client's do (patched, added and removed files, Chinese names).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/ScratchDir.h"
#include "tools/gamestub/SampleClient.h"

namespace fs = std::filesystem;

namespace {

// Relative path (UTF-8) -> content of every file below root.
std::map<std::string, std::string> Files(const fs::path& root) {
  // Walks root recursively and keys each regular file by its path relative to root in UTF-8. Two
  // release folders with the same layout therefore compare equal as maps, and std::map keeps the
  // keys sorted whatever order the directory iteration gives.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).u8string()] = qmtest::ReadFile(entry.path());
  }
  return files;
}

class SampleClientTest : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Release(int release, const std::string& name) {
    std::string error;
    // EXPECT rather than ASSERT lets the helper still return a value. On failure the error text is
    // printed and the map holds whatever files were written.
    EXPECT_TRUE(
        WriteSampleRelease(dir.path() + "/" + name, release, "1." + std::to_string(release), stub, options, &error))
        << error;
    return Files(dir.path() + "/" + name);
  }

  void SetUp() override {
    stub = dir.path() + "/stub";
    // The stub is passed to every release, and the second test expects it to appear unchanged as
    // the client executable.
    qmtest::WriteFile(stub, "stand-in game");
    options.files = 40;
    // 2 << 20 is 2,097,152 bytes. The second test accepts a release-0 total within 10% of it,
    // about ±209,715 bytes.
    options.totalBytes = 2 << 20;
  }

  qmtest::ScratchDir dir;
  std::string stub;
  SampleOptions options;
};

TEST_F(SampleClientTest, TheSameReleaseHasTheSameBytes) {
  // Two releases with the same number, written to separate folders, must match in every path and
  // every byte.
  EXPECT_EQ(Release(2, "a"), Release(2, "b"));
}

TEST_F(SampleClientTest, LaterReleasesPatchAddAndRemoveFiles) {
  const auto first = Release(0, "r0");
  const auto second = Release(1, "r1");
  EXPECT_GE(first.size(), 40u);
  EXPECT_EQ(first.at("client/Gearhollow.exe"), "stand-in game");
  EXPECT_EQ(first.at("client/Gearhollow_Data/version.txt"), "1.0\r\n");
  EXPECT_EQ(second.at("client/Gearhollow_Data/version.txt"), "1.1\r\n");

  int64_t total = 0;
  int added = 0, removed = 0, patchedInPlace = 0, chinese = 0;
  for (const auto& [path, bytes] : first) {
    total += static_cast<int64_t>(bytes.size());
    auto later = second.find(path);
    if (later == second.end()) {
      ++removed;
    } else if (later->second != bytes && later->second.size() == bytes.size()) {
      ++patchedInPlace;
    }
  }
  for (const auto& [path, bytes] : second) {
    if (!first.count(path)) ++added;
    if (path.find("新内容") != std::string::npos || path.find("脚本") != std::string::npos) ++chinese;
  }
  EXPECT_NEAR(static_cast<double>(total), 2 << 20, 0.1 * (2 << 20));
  EXPECT_GT(added, 0);
  EXPECT_GT(removed, 0);
  EXPECT_GT(patchedInPlace, 0);
  EXPECT_GT(chinese, 0);
}

}  // namespace
