/*
 * Builds the files of a deterministic sample game client for a chosen release. FirstRelease lays
 * out the release-0 file list, and ApplyStep runs once per later release, removing, patching,
 * rewriting and adding entries. WriteSampleRelease then generates each file's bytes from a hash of
 * its id and the release that last rewrote it, and replays that file's in-place patches in release
 * order. Finally it writes the files with version.txt and a copy of the stub program. All
 * variation comes from Mix over fixed inputs, and the only state is the file list passed from step
 * to step, so the same arguments give the same bytes.
 */
#include "tools/gamestub/SampleClient.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The splitmix64 finalizer. Each input bit affects every output bit.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t Hash(uint64_t a, uint64_t b, uint64_t c = 0) {
  // Chains the three inputs through Mix, so swapping a and b gives a different value.
  return Mix(Mix(Mix(a) ^ b) ^ c);
}

class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  // Counter-based: the n-th call returns Mix(seed + n - 1), so one seed always yields the same
  // sequence.
  uint64_t Next() { return Mix(m_state++); }

 private:
  uint64_t m_state;
};

enum class Kind { kBinary, kText };

// One file of the sample: where it lies, what it holds, and how it came to be.
struct SampleFile {
  std::string path;
  Kind kind = Kind::kBinary;
  int64_t size = 0;
  uint64_t id = 0;             // identity across releases
  int seedStep = 0;            // the release that last rewrote it
  std::vector<int> patchedIn;  // releases that changed it in place since
};

const char* const kWords[] = {"gear",  "hollow", "steam", "valve", "rivet", "piston", "boiler", "cog",
                              "brass", "iron",   "spark", "forge", "lever", "crank",  "bolt",   "chain",
                              "铁原",  "齿轮",   "蒸汽",  "锅炉",  "铆钉",  "活塞"};

void FillBinary(char* out, int64_t size, uint64_t seed) {
  Random random(seed);
  int64_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t v = random.Next();
    // Copies each value in its in-memory byte order, so the exact bytes follow the machine's
    // endianness.
    std::copy(reinterpret_cast<const char*>(&v), reinterpret_cast<const char*>(&v) + 8, out + at);
  }
  uint64_t v = random.Next();
  // Fills the tail of fewer than 8 bytes from one more value, low byte first. For size 10: one
  // full word, then bytes 8 and 9 from the new value's two low bytes.
  for (int k = 0; at < size; ++at, ++k) out[at] = static_cast<char>(v >> (8 * k));
}

void FillText(char* out, int64_t size, uint64_t seed) {
  Random random(seed);
  std::string line;
  int64_t at = 0;
  uint64_t row = seed % 100000;
  while (at < size) {
    line = "row_" + std::to_string(row++) + " =";
    // Each line has "row_N =", then 4 to 12 words, then a number below 10000. kWords mixes ASCII
    // and Chinese, so the text has multi-byte UTF-8.
    const int words = 4 + static_cast<int>(random.Next() % 9);
    for (int w = 0; w < words; ++w) {
      line += ' ';
      line += kWords[random.Next() % (sizeof kWords / sizeof kWords[0])];
    }
    line += ' ' + std::to_string(random.Next() % 10000) + "\n";
    // The last line is cut at size, so the buffer is filled exactly.
    const int64_t take = std::min<int64_t>(static_cast<int64_t>(line.size()), size - at);
    std::copy(line.data(), line.data() + take, out + at);
    at += take;
  }
}

void Fill(Kind kind, char* out, int64_t size, uint64_t seed) {
  if (kind == Kind::kText) {
    FillText(out, size, seed);
  } else {
    FillBinary(out, size, seed);
  }
}

// The change a later release makes in place: a few regions rewritten, so that a delta is small.
void Patch(const SampleFile& file, int release, std::vector<char>* bytes) {
  const int64_t size = static_cast<int64_t>(bytes->size());
  if (size == 0) return;
  for (int region = 0; region < 3; ++region) {
    const uint64_t h = Hash(file.id, static_cast<uint64_t>(release), 100 + region);
    // Each region is 256 to 4095 bytes long, capped at the file size, and offset keeps it inside
    // the file. For size 1000 and h % 3840 = 2000: length = min(1000, 2256) = 1000, and offset =
    // (h >> 16) % 1 = 0, so the whole file is rewritten.
    const int64_t length = std::min<int64_t>(size, 256 + static_cast<int64_t>(h % 3840));
    const int64_t offset = static_cast<int64_t>((h >> 16) % static_cast<uint64_t>(size - length + 1));
    // All three regions of one release use the same fill seed, so they start with the same
    // generated bytes.
    Fill(file.kind, bytes->data() + offset, length, Hash(file.id, static_cast<uint64_t>(release), 7));
  }
}

std::string Numbered(const char* pattern, int n) {
  char text[256];
  // Text longer than 255 bytes is cut off by snprintf.
  std::snprintf(text, sizeof text, pattern, n);
  return text;
}

// The first release: a few big files, then many of every kind, sized by weight.
std::vector<SampleFile> FirstRelease(const SampleOptions& options) {
  std::vector<SampleFile> files;
  // totalBytes is raised to at least 1 MiB. With the default 200 MiB, resources.assets gets
  // 25,165,824 bytes and level0.txt 10,485,760.
  const int64_t total = std::max<int64_t>(options.totalBytes, 1 << 20);
  files.push_back({"client/Gearhollow_Data/resources.assets", Kind::kBinary, total * 12 / 100, 1, 0, {}});
  files.push_back({"client/Gearhollow_Data/level0.txt", Kind::kText, total * 5 / 100, 2, 0, {}});
  // The two big files have ids 1 and 2. The rest number at least 10 and get ids from 1000 up.
  const int count = std::max(options.files - 2, 10);
  std::vector<int> weights;
  int64_t weightSum = 0;
  for (int i = 0; i < count; ++i) {
    const uint64_t h = Hash(i, 0, 1);
    const bool text = i % 10 == 7 || i % 10 == 8;
    // Text files (i % 10 of 7 or 8) weigh 1 to 3 and the others 2 to 13, so most bytes fall in
    // binary files.
    weights.push_back(text ? 1 + static_cast<int>(h % 3) : 2 + static_cast<int>(h % 12));
    weightSum += weights.back();
  }
  const int64_t rest = total - files[0].size - files[1].size;
  for (int i = 0; i < count; ++i) {
    SampleFile file;
    file.id = 1000 + static_cast<uint64_t>(i);
    // Rounds down, so the file sizes add up to slightly less than rest.
    file.size = rest * weights[i] / weightSum;
    switch (i % 10) {
      case 6:
        file.path = Numbered("client/Gearhollow_Data/sharedassets%d.assets", i);
        break;
      case 7:
        file.path = Numbered("client/Gearhollow_Data/Config/table_%04d.txt", i);
        file.kind = Kind::kText;
        break;
      case 8:
        file.path = Numbered("client/Gearhollow_Data/Lua/脚本_%04d.lua", i);
        file.kind = Kind::kText;
        break;
      case 9:
        file.path = Numbered("client/Gearhollow_Data/关卡/地图_%04d.assets", i);
        break;
      default:
        file.path = Numbered("client/Gearhollow_Data/StreamingAssets/bundles/bundle_%04d.unity3d", i);
    }
    files.push_back(file);
  }
  return files;
}

// What release `step` does to the files of the one before it.
void ApplyStep(int step, const SampleOptions& options, std::vector<SampleFile>* files) {
  std::vector<SampleFile> next;
  for (SampleFile file : *files) {
    const uint64_t h = Hash(file.id, static_cast<uint64_t>(step), 2);
    // Ids below 1000 are the two first files; ApplyStep never removes them and patches them at
    // every step.
    const bool big = file.id < 1000;
    // Removed: about one in 23, and always one of the first files, so that even a small sample
    // loses a file at every step.
    if (!big && (h % 23 == 5 || file.id == 1000 + 3 * static_cast<uint64_t>(step))) continue;
    if (big || h % 7 == 1) {
      file.patchedIn.push_back(step);
    } else if (h % 17 == 3) {
      // A new seedStep makes WriteSampleRelease generate fresh bytes. Clearing patchedIn drops the
      // earlier patches, since they applied to the old content.
      file.seedStep = step;  // rewritten whole
      file.patchedIn.clear();
    }
    next.push_back(file);
  }
  const int added = std::max(3, options.files / 15);
  // With the defaults this is 699,050, so each added file is 174,762 to 524,286 bytes.
  const int64_t addedSize = std::max<int64_t>(options.totalBytes / options.files / 2, 4096);
  for (int j = 0; j < added; ++j) {
    SampleFile file;
    file.id = 100000 * static_cast<uint64_t>(step) + static_cast<uint64_t>(j);
    // Odd j gives text and even j binary. Each step's new files go into a folder named after the
    // step.
    file.kind = j % 2 ? Kind::kText : Kind::kBinary;
    file.size = addedSize / 2 + static_cast<int64_t>(Hash(file.id, 3) % static_cast<uint64_t>(addedSize));
    file.seedStep = step;
    file.path = Numbered("client/Gearhollow_Data/新内容_%d/", step) + Numbered("资源_%02d.bytes", j);
    next.push_back(file);
  }
  *files = next;
}

bool WriteBytes(const fs::path& path, const char* data, size_t size, std::string* error) {
  std::error_code ec;
  // A failure to create the folders is not reported here; it shows up as a failed write below.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  out.close();
  // The stream state is checked after close, so an error during open, write or the final flush is
  // caught.
  if (!out) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool WriteSampleRelease(const std::string& outDir, int release, const std::string& versionText,
                        const std::string& stubPath, const SampleOptions& options, std::string* error) {
  // The list is rebuilt from release 0 on every call, so release N is always derived the same way
  // whatever was written before.
  std::vector<SampleFile> files = FirstRelease(options);
  for (int step = 1; step <= release; ++step) ApplyStep(step, options, &files);

  const fs::path root(outDir);
  std::vector<char> bytes;
  for (const SampleFile& file : files) {
    bytes.assign(static_cast<size_t>(file.size), 0);
    // The base content depends only on the file id and its seedStep. The patches are then replayed
    // oldest first, so a later region overwrites an earlier one where they overlap.
    Fill(file.kind, bytes.data(), file.size, Hash(file.id, static_cast<uint64_t>(file.seedStep), 3));
    for (int step : file.patchedIn) Patch(file, step, &bytes);
    // u8path reads the path as UTF-8, so the Chinese folder and file names are kept on every
    // platform.
    if (!WriteBytes(root / fs::u8path(file.path), bytes.data(), bytes.size(), error)) return false;
  }
  // version.txt gets the version text and a CRLF line ending.
  const std::string version = versionText + "\r\n";
  if (!WriteBytes(root / "client/Gearhollow_Data/version.txt", version.data(), version.size(), error)) return false;

  std::error_code ec;
  fs::create_directories(root / "client", ec);
  // Overwrites an existing client/Gearhollow.exe, so the same folder can be written again.
  fs::copy_file(stubPath, root / "client/Gearhollow.exe", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    *error = "cannot copy " + stubPath + ": " + ec.message();
    return false;
  }
  return true;
}
