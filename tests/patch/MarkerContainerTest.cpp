/*
 * Checks how leading markers are cut from a file and how the delta flag is set. Each marker is
 * four letters and a zero byte. CopyWithoutMarkers copies a file without them and says through its
 * flag whether the RVXD marker was present. The tests also cover the repeated check at each 10 MiB
 * piece and copying onto a file that may share bytes with the source. MarkerStripper is fed the
 * same input in arbitrary portions and must give exactly the bytes the file copy wrote.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "patch/MarkerContainer.h"
#include "support/ScratchDir.h"

using qmtest::ReadFile;
using qmtest::WriteFile;

namespace {

// The length is given so the string keeps its terminating zero byte; built from the literal alone
// it would stop before the zero and hold only four letters.
const std::string kCp("RVCP\0", 5);
const std::string kXd("RVXD\0", 5);
const std::string kRs("RVRS\0", 5);

}  // namespace

// Per the cases, markers are looked for once each and only in the order RVCP, RVXD, RVRS. An
// out-of-order or repeated marker stays in the output, and a marker missing its zero byte is plain
// data.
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
    // The flag starts as the opposite of the expected answer, so the check below shows the copy
    // really wrote it instead of leaving it alone.
    bool delta = !c.delta;
    // The destination is given with a backslash and read back through the forward-slash path under
    // TempUpdata.
    ASSERT_TRUE(CopyWithoutMarkers("in.bin", "TempUpdata\\out.bin", &delta));
    EXPECT_EQ(ReadFile(dir / "TempUpdata/out.bin"), c.output);
    EXPECT_EQ(delta, c.delta);
  }
  // A source that cannot be read fails the copy and still leaves the flag false.
  bool delta = true;
  EXPECT_FALSE(CopyWithoutMarkers("missing.bin", "out.bin", &delta));
  EXPECT_FALSE(delta);
}

TEST(MarkerContainer, MarkersAreLookedForAtEveryTenMiBPiece) {
  // Publishers rely on this rule: a later piece that begins with a marker loses it too.
  const size_t piece = 10485760;
  // 12,000,000 bytes make a full first piece (0 to 10485759) and a second piece of 1,514,240
  // bytes. That second piece starts with RVRS, so the output is five bytes shorter.
  std::string input(12000000, 'z');
  input.replace(piece, 5, kRs);
  std::string expected = input;
  expected.erase(piece, 5);
  std::string withDelta = input;
  withDelta.replace(piece, 5, kXd);

  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  WriteFile(dir / "in.bin", input);
  // The flag starts true to show that an RVRS marker alone reports no delta.
  bool delta = true;
  ASSERT_TRUE(CopyWithoutMarkers("in.bin", "out.bin", &delta));
  EXPECT_FALSE(delta);
  EXPECT_TRUE(ReadFile(dir / "out.bin") == expected);

  // The same layout with RVXD at the second piece: the delta flag turns true even though the first
  // piece had no marker.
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
  // The second run writes over an out.bin that may already share its bytes with in.bin; the source
  // must come through whole.
  ASSERT_TRUE(CopyWithoutMarkers("in.bin", "out.bin", &delta));
  EXPECT_FALSE(delta);
  EXPECT_EQ(ReadFile(dir / "in.bin"), plain);
  EXPECT_EQ(ReadFile(dir / "out.bin"), plain);
  // The copy goes back the other way, onto the source's own name.
  ASSERT_TRUE(CopyWithoutMarkers("out.bin", "in.bin", &delta));
  EXPECT_EQ(ReadFile(dir / "out.bin"), plain);

  WriteFile(dir / "marked.bin", kXd + plain);
  // out.bin may still share in.bin's bytes here, so writing the cut copy into it must not change
  // in.bin.
  ASSERT_TRUE(CopyWithoutMarkers("marked.bin", "out.bin", &delta));
  EXPECT_TRUE(delta);
  EXPECT_EQ(ReadFile(dir / "out.bin"), plain);
  EXPECT_EQ(ReadFile(dir / "in.bin"), plain);
}

// The streaming form must cut exactly what the file copy cuts, however the bytes arrive: the
// patch engine feeds it LZMA output in pieces that do not line up with the 10 MiB pieces.
TEST(MarkerContainer, StreamingRemovalMatchesTheCopyForAnyPortions) {
  const size_t piece = 10485760;
  struct Case {
    const char* name;
    std::string input;
  };
  std::string twoPieces(piece + 9, 'y');
  twoPieces.replace(0, 10, kCp + kXd);
  twoPieces.replace(piece, 9, "RVRS");  // 9 bytes in the last piece: marker without room after
  twoPieces[piece + 4] = '\0';
  // Three pieces: the second starts with all three markers (15 bytes) and the third is only 3
  // bytes, shorter than a marker.
  std::string shortLast(2 * piece + 3, 'x');
  shortLast.replace(piece, 15, kCp + kXd + kRs);
  const Case cases[] = {
      {"all three at the start", kCp + kXd + kRs + "body"},
      {"marker only", kXd},
      {"shorter than a marker", "RVX"},
      {"empty", ""},
      {"second piece of nine bytes", twoPieces},
      {"markers at a later piece, short last piece", shortLast},
  };
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "in.bin", c.input);
    bool copyDelta = false;
    // The file copy's output is the expected result for every portion size.
    ASSERT_TRUE(CopyWithoutMarkers("in.bin", "out.bin", &copyDelta));
    const std::string expected = ReadFile(dir / "out.bin");
    // Portions of 1 and 3 bytes split markers across Write calls. The piece+1 portion makes a
    // single call cross a 10 MiB boundary.
    for (size_t portion : {size_t{1}, size_t{3}, size_t{4096}, size_t{1} << 20, piece + 1}) {
      SCOPED_TRACE(portion);
      std::string out;
      // The total size is announced up front. The sink appends what comes out and returns true so
      // the stripping goes on.
      MarkerStripper strip(static_cast<int64_t>(c.input.size()), [&out](const char* data, size_t n) {
        out.append(data, n);
        return true;
      });
      for (size_t at = 0; at < c.input.size(); at += portion) {
        ASSERT_TRUE(strip.Write(c.input.data() + at, std::min(portion, c.input.size() - at)));
      }
      EXPECT_TRUE(strip.Finish());
      EXPECT_TRUE(out == expected);
      EXPECT_EQ(strip.IsDelta(), copyDelta);
    }
  }
  // Fewer or more bytes than announced.
  MarkerStripper shortStream(10, [](const char*, size_t) { return true; });
  // Announcing 10 bytes but writing 5 is only found at Finish; writing 5 where 3 were announced
  // fails in Write itself.
  ASSERT_TRUE(shortStream.Write("12345", 5));
  EXPECT_FALSE(shortStream.Finish());
  MarkerStripper longStream(3, [](const char*, size_t) { return true; });
  EXPECT_FALSE(longStream.Write("12345", 5));
}
