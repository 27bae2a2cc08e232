/*
 * Runs the xdelta-backed patcher inside a scratch folder that is also the working directory.
 * MakeDelta writes a container that starts with the delta marker, CopyWithoutMarkers strips it to
 * a plain delta, and ApplyDelta rebuilds the target from the old file. Test data comes from
 * Version, so two buffers with different edit counts share most of their bytes and give a small
 * delta. The tests check the return codes for a missing output folder, a wrong source, a missing
 * delta and empty paths, and read the Launch.log written into the working directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "patch/MarkerContainer.h"
#include "patch/RvPatcher_xdelta.h"
#include "platform/codepage.h"
#include "support/ScratchDir.h"

using qmtest::ReadFile;
using qmtest::WriteFile;

namespace {

// Builds a reproducible buffer, then overwrites `edits` blocks of 40 bytes, block e being filled
// with 'A'+e. With size 420000, block 1 starts at 1*7919*13 = 102947, which is below 419900, so it
// stays there. Block 0 always starts at offset 0. Taking the offset modulo size-100 keeps every
// block inside the buffer, so size must be over 100.
std::string Version(size_t size, int edits) {
  std::string s(size, '\0');
  // The i/1000 term shifts the pattern by one every thousand bytes, so the content does not simply
  // repeat every 256 bytes.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 1000) & 0xFF);
  for (int e = 0; e < edits; ++e)
    s.replace((e * 7919 * 13) % (size - 100), 40, std::string(40, static_cast<char>('A' + e)));
  return s;
}

// Counts overlapping matches, because each search resumes one byte after the last hit: "aa" in
// "aaa" gives 2.
size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Members are built in declaration order, so the scratch folder exists before ChangeDir moves into
// it. Relative paths and Launch.log therefore resolve inside it.
class DeltaPatcherTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd{dir.path()};
  RvPatcher* patcher = RvPatcher_xdelta::Instance();
};

}  // namespace

TEST_F(DeltaPatcherTest, MadeDeltaReproducesTheTargetThroughTheMarkerRemoval) {
  const std::string oldBytes = Version(400000, 0);
  const std::string newBytes = Version(420000, 25);
  // Folders and names with Chinese characters and blanks, as client files have them.
  WriteFile(dir / "旧 版本/资源.pak", oldBytes);
  WriteFile(dir / "新 版本/资源.pak", newBytes);
  // The patcher takes CP936-encoded paths with backslashes, while WriteFile above took UTF-8 with
  // slashes for the same files.
  const std::string oldPath = platform::Utf8ToCp936("旧 版本\\资源.pak");
  const std::string newPath = platform::Utf8ToCp936("新 版本\\资源.pak");
  const std::string deltaPath = platform::Utf8ToCp936("增量\\资源.pak");
  // The first call must fail with 2, because nothing has created the 增量 folder yet.
  ASSERT_EQ(patcher->MakeDelta(oldPath, newPath, deltaPath), 2) << "the delta's folder does not exist yet";
  // Writing a file into 增量 creates the folder, so the second call can write the delta.
  WriteFile(dir / "增量/keep", "");
  ASSERT_EQ(patcher->MakeDelta(oldPath, newPath, deltaPath), 0);
  const std::string container = ReadFile(dir / "增量/资源.pak");
  // The container must begin with the first five bytes of kDeltaMarker.
  ASSERT_EQ(container.compare(0, 5, std::string(kDeltaMarker, 5)), 0);
  // Twenty-five 40-byte edits plus 20000 appended bytes should cost far less than a quarter of the
  // new file.
  EXPECT_LT(container.size(), newBytes.size() / 4);

  bool isDelta = false;
  // isDelta reports that the marker was found and removed, which leaves only the delta in
  // plain.vcdiff.
  ASSERT_TRUE(CopyWithoutMarkers(deltaPath, "plain.vcdiff", &isDelta));
  ASSERT_TRUE(isDelta);
  // Gives the output path some content first, to show that ApplyDelta overwrites an existing
  // target.
  WriteFile(dir / "result.pak", "an existing target is replaced");
  EXPECT_EQ(patcher->ApplyDelta(oldPath, "plain.vcdiff", "result.pak"), 0);
  EXPECT_TRUE(ReadFile(dir / "result.pak") == newBytes);
  EXPECT_EQ(patcher->GetType(), 2);
}

TEST_F(DeltaPatcherTest, DeltaAgainstAnotherSourceFails) {
  WriteFile(dir / "old.bin", Version(200000, 0));
  WriteFile(dir / "new.bin", Version(200000, 10));
  // A shorter buffer with its first 1000 bytes cut off, so neither offsets nor content match
  // old.bin.
  WriteFile(dir / "other.bin", Version(150000, 30).substr(1000));
  ASSERT_EQ(patcher->MakeDelta("old.bin", "new.bin", "d.bin"), 0);
  bool isDelta = false;
  ASSERT_TRUE(CopyWithoutMarkers("d.bin", "d.vcdiff", &isDelta));
  // Applying the delta to the wrong source returns 2 and writes exactly one failure line to the
  // log.
  EXPECT_EQ(patcher->ApplyDelta("other.bin", "d.vcdiff", "out.bin"), 2);
  EXPECT_EQ(Count(ReadFile(dir / "Launch.log"), "xdelta Fail ErrorCode = "), 1u);
  // A missing delta file gives the same code 2.
  EXPECT_EQ(patcher->ApplyDelta("old.bin", "missing.vcdiff", "out.bin"), 2);
}

TEST_F(DeltaPatcherTest, EmptyPathsAreRefusedWithoutRunningTheTool) {
  WriteFile(dir / "a.bin", "a");
  EXPECT_EQ(patcher->MakeDelta("a.bin", "", "d.bin"), 3);
  EXPECT_EQ(patcher->MakeDelta("", "a.bin", "d.bin"), 3);
  EXPECT_EQ(patcher->MakeDelta("a.bin", "a.bin", ""), 3);
  // No Launch.log means the refused calls never got as far as running the tool.
  EXPECT_FALSE(qmtest::Exists(dir / "Launch.log"));
}
