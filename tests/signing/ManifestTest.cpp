// The release manifest's text and the rules a launcher applies to a signed manifest.
#include <gtest/gtest.h>

#include <string>

#include "common/signing/MinisignSignature.h"
#include "common/signing/ReleaseManifest.h"
#include "common/signing/SignedArea.h"
#include "support/ScratchDir.h"

namespace {

// A 64-character lower-case hex digest, the shape ParseManifest accepts; the bad cases change only
// its case or its length.
const std::string kSha(64, 'a');

// Builds one manifest whose second file has a non-ASCII path with a space and a size above 32
// bits, so a round trip covers path text and 64-bit sizes; sequence 7 and expiry 2000 are the
// values the acceptance cases below compare against.
signing::ReleaseManifest Sample() {
  signing::ReleaseManifest m;
  m.place = "GameVersion";
  m.release = "1.0.3";
  m.sequence = 7;
  m.expires = 2000;
  m.files = {{"version", 7, kSha}, {"Game_1.0.3/数据/a b.pak", 123456789012, std::string(64, 'f')}};
  return m;
}

TEST(ReleaseManifest, RoundTripsAndRefusesAnythingIncomplete) {
  signing::ReleaseManifest read;
  std::string error;
  const std::string text = signing::FormatManifest(Sample());
  ASSERT_TRUE(signing::ParseManifest(text, &read, &error)) << error;
  // Formatting the parsed manifest must give the very same text back, byte for byte, so a
  // signature over the formatted text stays valid after a parse.
  EXPECT_EQ(signing::FormatManifest(read), text);
  ASSERT_NE(read.Find("Game_1.0.3/数据/a b.pak"), nullptr);
  EXPECT_EQ(read.Find("Game_1.0.3/数据/a b.pak")->size, 123456789012);
  // Find matches whole paths only: "version/" with a trailing slash finds nothing although
  // "version" is listed.
  EXPECT_EQ(read.Find("version/"), nullptr);

  // Holds the four keys a valid manifest needs before FileCount; each bad case breaks exactly one
  // rule on top of it.
  const std::string head = "Place=GameVersion\nRelease=1\nSequence=1\nExpires=0\n";
  // The broken rules include a FileCount of 2 with one File line, a path named twice, a
  // 63-character or upper-case digest, size -1, an empty path, a key set twice and a line without
  // '='.
  struct Case {
    const char* name;
    std::string text;
  } bad[] = {
      {"no place", "Release=1\nSequence=1\nExpires=0\nFileCount=0\n"},
      {"a count that differs", head + "FileCount=2\nFile=" + kSha + " 1 a\n"},
      {"a path named twice", head + "FileCount=2\nFile=" + kSha + " 1 a\nFile=" + kSha + " 2 a\n"},
      {"upper-case digest", head + "FileCount=1\nFile=" + std::string(64, 'A') + " 1 a\n"},
      {"short digest", head + "FileCount=1\nFile=" + std::string(63, 'a') + " 1 a\n"},
      {"negative size", head + "FileCount=1\nFile=" + kSha + " -1 a\n"},
      {"no path", head + "FileCount=1\nFile=" + kSha + " 1 \n"},
      {"a key twice", head + "Sequence=2\nFileCount=0\n"},
      {"a sequence that is no number", "Place=A\nRelease=1\nSequence=x\nExpires=0\nFileCount=0\n"},
      {"a line without =", head + "FileCount=0\ngarbage\n"},
  };
  // The same read and error are reused for every case; only the false result is checked, not what
  // the parser leaves in them.
  for (const Case& c : bad) EXPECT_FALSE(signing::ParseManifest(c.text, &read, &error)) << c.name;
}

TEST(ReleaseManifest, ALauncherAcceptsOnlyItsOwnPlaceUnexpiredAndNotOlder) {
  signing::SecretKey secret;
  signing::PublicKey pub;
  ASSERT_TRUE(signing::GenerateKeyPair(&secret, &pub));
  const std::string text = signing::FormatManifest(Sample());
  std::string signature;
  // One signature over the formatted Sample text, with trusted comment "c", serves every case;
  // only the rules change.
  ASSERT_TRUE(signing::SignMessage(secret, text, "c", &signature));

  // Expiry is inclusive: now 2000 equals Expires and passes, 2001 is refused as "expired 1 s ago";
  // lowestSequence 7 equals the signed 7 and passes, 8 is refused.
  struct Case {
    const char* name;
    std::string place;
    int64_t now;
    uint64_t lowest;
    bool accepted;
    const char* reason;
  } cases[] = {
      {"as signed", "GameVersion", 1999, 7, true, ""},
      {"at the expiry second", "GameVersion", 2000, 0, true, ""},
      {"after the expiry", "GameVersion", 2001, 0, false, "expired 1 s ago"},
      {"an older sequence", "GameVersion", 1000, 8, false, "sequence 7 is below 8"},
      {"another place", "LauncherVersion", 1000, 0, false, "signed for GameVersion, not LauncherVersion"},
  };
  for (const Case& c : cases) {
    signing::ManifestRules rules;
    rules.place = c.place;
    rules.now = c.now;
    rules.lowestSequence = c.lowest;
    signing::ReleaseManifest manifest;
    std::string reason;
    EXPECT_EQ(signing::AcceptManifest(pub, text, signature, rules, &manifest, &reason), c.accepted) << c.name;
    // An accepted case looks for the empty string, which every reason contains, so only refusals
    // have their wording checked.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

TEST(ReleaseManifest, AFileMatchesOnlyItsSignedSizeAndDigest) {
  qmtest::ScratchDir dir;
  qmtest::WriteFile(dir / "f", "abc");
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string reason;
  // An entry is path, size and digest; the three-byte file matches only when both size 3 and the
  // digest agree.
  EXPECT_TRUE(signing::FileMatchesEntry(dir / "f", {"f", 3, abc}, &reason)) << reason;
  EXPECT_FALSE(signing::FileMatchesEntry(dir / "f", {"f", 4, abc}, &reason));
  // The size mismatch names the entry's path, not the path on disk, and gives the real size before
  // the signed one.
  EXPECT_EQ(reason, "f has 3 bytes, signed 4");
  EXPECT_FALSE(signing::FileMatchesEntry(dir / "f", {"f", 3, kSha}, &reason));
  // A missing file is refused with false; its reason text is not checked.
  EXPECT_FALSE(signing::FileMatchesEntry(dir / "missing", {"f", 3, abc}, &reason));
}

}  // namespace
