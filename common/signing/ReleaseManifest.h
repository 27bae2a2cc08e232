// The signed release manifest of one area of the server root ("LauncherVersion", "GameVersion",
// "InstallVersion", "AutoPatch"): "<area>/release.manifest", signed by "release.manifest.minisig".
// It names the area (the place), the release it describes, a sequence number that grows with
// every signing, an optional expiry, and every file of the area with its size and SHA-256:
//
//   Place=GameVersion
//   Release=1.0.3
//   Sequence=7
//   Expires=1767225600            (seconds since 1970 UTC; 0: never)
//   FileCount=2
//   File=<sha256> <size> version
//   File=<sha256> <size> Game_1.0.3/GameInfo.ini
//
// Paths are relative to the area, "/"-separated, UTF-8 as on the server's disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace signing {

constexpr char kManifestName[] = "release.manifest";
constexpr char kSignatureSuffix[] = ".minisig";

struct ManifestFile {
  std::string path;
  int64_t size = 0;
  std::string sha256;  // lower-case hex
};

struct ReleaseManifest {
  std::string place;
  std::string release;
  uint64_t sequence = 0;
  int64_t expires = 0;
  std::vector<ManifestFile> files;

  // The entry of a path, or null.
  const ManifestFile* Find(const std::string& path) const;
};

std::string FormatManifest(const ReleaseManifest& manifest);
// False with a message for anything but a complete, well-formed manifest.
bool ParseManifest(const std::string& text, ReleaseManifest* manifest, std::string* error);

}  // namespace signing
