// File digests of a 1 GiB file: ours against md5sum and rhash, timed in the same run.
// Prints "bench NAME: ours S s, PEER S s, ratio R" (ratio = ours / peer; below 1 is faster).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kFileSize = 1ull << 30;
// The best of five rounds, ours and the peer's taken in turn, so that one disturbed run does not
// decide and a machine shared with other work slows both alike.
constexpr int kRounds = 5;

double Seconds(const std::function<bool()>& work) {
  auto start = std::chrono::steady_clock::now();
  if (!work()) {
    std::fprintf(stderr, "bench: a run failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best times of a and b, run alternately.
void BestOfAlternating(const std::function<bool()>& a, const std::function<bool()>& b, double* bestA, double* bestB) {
  *bestA = *bestB = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    *bestA = std::min(*bestA, Seconds(a));
    *bestB = std::min(*bestB, Seconds(b));
  }
}

bool MakeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<uint64_t> chunk((1 << 20) / sizeof(uint64_t));
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint64_t written = 0; written < kFileSize; written += chunk.size() * sizeof(uint64_t)) {
    for (uint64_t& v : chunk) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      v = x;
    }
    if (std::fwrite(chunk.data(), sizeof(uint64_t), chunk.size(), f) != chunk.size()) {
      std::fclose(f);
      return false;
    }
  }
  return std::fclose(f) == 0;
}

void Report(const char* name, double ours, const char* peer, double theirs) {
  std::printf("bench %s: ours %.3f s, %s %.3f s, ratio %.3f\n", name, ours, peer, theirs, ours / theirs);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("qm-bench-checksum-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string file = (folder / "one-gib.bin").string();
  if (!MakeFile(file)) {
    std::fprintf(stderr, "bench: cannot write %s\n", file.c_str());
    fs::remove_all(folder);
    return 1;
  }
  const std::string systemPath = platform::Utf8ToCp936(file);
  const std::string quoted = "'" + file + "'";

  std::string ourMd5, ourCrc;
  double md5, md5sum, crc, rhash;
  BestOfAlternating(
      [&] {
        ourMd5.clear();
        return RvChecksum_MD5::Instance()->MakeFileHex(systemPath, ourMd5);
      },
      [&] { return std::system(("md5sum " + quoted + " >/dev/null").c_str()) == 0; }, &md5, &md5sum);
  BestOfAlternating(
      [&] {
        ourCrc.clear();
        return RvChecksum_CRC::Instance()->MakeFileHex(systemPath, ourCrc);
      },
      [&] { return std::system(("rhash --crc32 " + quoted + " >/dev/null").c_str()) == 0; }, &crc, &rhash);

  Report("MakeFileHex MD5 1GiB", md5, "md5sum", md5sum);
  Report("MakeFileHex CRC-32 1GiB", crc, "rhash --crc32", rhash);
  std::printf("bench digests: MD5 %s, CRC-32 %s\n", ourMd5.c_str(), ourCrc.c_str());
  fs::remove_all(folder);
  return 0;
}
