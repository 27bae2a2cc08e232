// The client versions both patch benches work on: four groups of changed files in equal parts
// (new compressible files, files changed in a few places, files replaced by random data,
// compressible files rewritten), the command runner and the peak-memory probe.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "patch/InfoCrypt.h"
#include "platform/process.h"

namespace benchstep {

namespace fs = std::filesystem;

constexpr int kFilesPerGroup = 4;
inline const char* const kGroups[] = {"new_lzma", "delta", "whole", "rewritten_lzma"};

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Random {
  uint64_t x;
  uint64_t Next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  }
};

// Random bytes, or text-like bytes from a small vocabulary (LZMA shrinks them about fourfold).
inline void MakeFile(const fs::path& path, uint64_t size, uint64_t seed, bool compressible) {
  fs::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  static const char* const kWords[] = {"gear ",   "hollow ", "iron ",   "steam ", "valve ", "piston ",
                                       "boiler ", "rivet ",  "copper ", "brass ", "cog ",   "crank ",
                                       "shaft ",  "\n",      "0x1F ",   "lever "};
  Random r{seed * 0x9E3779B97F4A7C15ull + 1};
  std::string chunk;
  for (uint64_t written = 0; written < size;) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      uint64_t v = r.Next();
      if (compressible) {
        chunk += kWords[v & 15];
        if ((v >> 8 & 7) == 0) chunk += std::to_string(v >> 40);
      } else {
        chunk.append(reinterpret_cast<const char*>(&v), sizeof v);
      }
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - written));
    std::fwrite(chunk.data(), 1, n, f);
    written += n;
  }
  std::fclose(f);
}

// A copy with a few small edits spread over the file.
inline void EditCopy(const fs::path& from, const fs::path& to, uint64_t seed) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  FILE* f = std::fopen(to.c_str(), "r+b");
  uint64_t size = fs::file_size(to);
  Random r{seed + 7};
  for (int i = 0; i < 64; ++i) {
    char patch[256];
    for (char& c : patch) c = static_cast<char>(r.Next());
    fseeko(f, static_cast<off_t>(r.Next() % (size - sizeof patch)), SEEK_SET);
    std::fwrite(patch, 1, sizeof patch, f);
  }
  std::fclose(f);
}

inline std::string Name(int group, int i) {
  return std::string("client/") + kGroups[group] + "/file" + std::to_string(i) + ".dat";
}

inline bool Run(const std::string& commandLine, std::string* output = nullptr) {
  std::string captured;
  int status = -1;
  bool ok = platform::RunHidden(commandLine, "", &captured, &status) && status == 0;
  if (!ok) std::fprintf(stderr, "bench: failed (%d): %s\n%s\n", status, commandLine.c_str(), captured.c_str());
  if (output) *output = captured;
  return ok;
}

// The game root's information file naming the version, as the engine checks it.
inline void WriteGameInfo(const fs::path& root, const std::string& version) {
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  std::string file;
  EncipherInfoText(key, "[Version]\r\nVersion=" + version + "\r\n[FileList]\r\nFileCount=0\r\n", &file);
  FILE* f = std::fopen((root / "GameInfo.ini").c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

inline std::string Quoted(const fs::path& p) {
  return "\"" + p.string() + "\"";
}

// The process's own peak resident size in KiB (VmHWM): unlike ru_maxrss it does not carry over
// the spawning process's size across exec.
inline long PeakResidentKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

// Writes v1 and v2 below work: fileSize bytes per file, kFilesPerGroup files per group.
inline void MakeVersions(const fs::path& work, uint64_t fileSize) {
  for (int i = 0; i < kFilesPerGroup; ++i) {
    MakeFile(work / "v2" / Name(0, i), fileSize, 100 + i, true);
    MakeFile(work / "v1" / Name(1, i), fileSize, 200 + i, false);
    EditCopy(work / "v1" / Name(1, i), work / "v2" / Name(1, i), 300 + i);
    MakeFile(work / "v1" / Name(2, i), fileSize, 400 + i, false);
    MakeFile(work / "v2" / Name(2, i), fileSize, 500 + i, false);
    MakeFile(work / "v1" / Name(3, i), fileSize, 600 + i, true);
    MakeFile(work / "v2" / Name(3, i), fileSize, 700 + i, true);
  }
  WriteGameInfo(work / "v1", "v1");
  WriteGameInfo(work / "v2", "v2");
}

}  // namespace benchstep
