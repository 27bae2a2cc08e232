// The sample game client the run command publishes: a deterministic set of files, one release
// after the other, with the kinds of change a real client sees between releases (files patched
// in place, rewritten, added and removed, compressible and incompressible data, Chinese names).
#pragma once

#include <cstdint>
#include <string>

struct SampleOptions {
  int files = 300;                   // files of the first release
  int64_t totalBytes = 200ll << 20;  // their total size, roughly
};

// Writes release number `release` (0 for the first, 1, 2, ... for the later ones) of the sample
// into the empty or missing folder outDir, laid out as the game root's content ("client\\...").
// versionText goes into "client\\Gearhollow_Data\\version.txt"; the stand-in game program at
// stubPath becomes "client\\Gearhollow.exe". The same arguments always give the same bytes.
bool WriteSampleRelease(const std::string& outDir, int release, const std::string& versionText,
                        const std::string& stubPath, const SampleOptions& options, std::string* error);
