#include <gtest/gtest.h>

#include <string>

#include "patch/MarkerContainer.h"
#include "support/ScratchDir.h"

using qmtest::ReadFile;
using qmtest::WriteFile;

namespace {

const std::string kCp("RVCP\0", 5);
const std::string kXd("RVXD\0", 5);
const std::string kRs("RVRS\0", 5);

}  // namespace

TEST(MarkerContainer, RemovesLeadingMarkersInTheirOrder) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    bool delta;
  };
  const std::string body = "VCDIFF-ish body";
  const Case cases[] = {
      {"plain", body, body, false},
      {"container and delta", kCp + kXd + body, body, true},
      {"all three", kCp + kXd + kRs + body, body, true},
      {"delta before container keeps the container marker", kXd + kCp + body, kCp + body, true},
      {"marker without its zero byte", "RVXD" + body, "RVXD" + body, false},
      {"repeated marker is removed once", kCp + kCp + body, kCp + body, false},
      {"marker only", kXd, "", true},
      {"shorter than a marker", "RVXD", "RVXD", false},
      {"empty", "", "", false},
  };
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "in.bin", c.input);
    bool delta = !c.delta;
    ASSERT_TRUE(CopyWithoutMarkers("in.bin", "TempUpdata\\out.bin", &delta));
    EXPECT_EQ(ReadFile(dir / "TempUpdata/out.bin"), c.output);
    EXPECT_EQ(delta, c.delta);
  }
  bool delta = true;
  EXPECT_FALSE(CopyWithoutMarkers("missing.bin", "out.bin", &delta));
  EXPECT_FALSE(delta);
}

TEST(MarkerContainer, MarkersAreLookedForAtEveryTenMiBPiece) {
  // Publishers rely on this rule: a later piece that begins with a marker loses it too.
  const size_t piece = 10485760;
  std::string input(12000000, 'z');
  input.replace(piece, 5, kRs);
  std::string expected = input;
  expected.erase(piece, 5);
  std::string withDelta = input;
  withDelta.replace(piece, 5, kXd);

  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  WriteFile(dir / "in.bin", input);
  bool delta = true;
  ASSERT_TRUE(CopyWithoutMarkers("in.bin", "out.bin", &delta));
  EXPECT_FALSE(delta);
  EXPECT_TRUE(ReadFile(dir / "out.bin") == expected);

  WriteFile(dir / "in.bin", withDelta);
  ASSERT_TRUE(CopyWithoutMarkers("in.bin", "out.bin", &delta));
  EXPECT_TRUE(delta);
  EXPECT_EQ(ReadFile(dir / "out.bin").size(), input.size() - 5);
}

TEST(MarkerContainer, PreparingTheSameFileAgainKeepsItsSource) {
  // A file without markers is not copied but linked; preparing it again, or preparing a marked
  // file onto a name that shares its bytes, must not destroy the source.
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  const std::string plain = std::string(3000, 'p');
  WriteFile(dir / "in.bin", plain);
  bool delta = true;
  ASSERT_TRUE(CopyWithoutMarkers("in.bin", "out.bin", &delta));
  ASSERT_TRUE(CopyWithoutMarkers("in.bin", "out.bin", &delta));
  EXPECT_FALSE(delta);
  EXPECT_EQ(ReadFile(dir / "in.bin"), plain);
  EXPECT_EQ(ReadFile(dir / "out.bin"), plain);
  ASSERT_TRUE(CopyWithoutMarkers("out.bin", "in.bin", &delta));
  EXPECT_EQ(ReadFile(dir / "out.bin"), plain);

  WriteFile(dir / "marked.bin", kXd + plain);
  ASSERT_TRUE(CopyWithoutMarkers("marked.bin", "out.bin", &delta));
  EXPECT_TRUE(delta);
  EXPECT_EQ(ReadFile(dir / "out.bin"), plain);
  EXPECT_EQ(ReadFile(dir / "in.bin"), plain);
}
