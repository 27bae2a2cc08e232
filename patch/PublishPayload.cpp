#include "patch/PublishPayload.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/FileHelpers.h"
#include "patch/RvPatcher_xdelta.h"
#include "platform/files.h"

namespace {

constexpr int64_t kPieceSize = 10485760;
const char kGuard[5] = {'R', 'V', 'R', 'S', '\0'};

bool IsMarker(const char* p, size_t n) {
  if (n < 5 || p[4] != '\0') return false;
  return std::memcmp(p, "RVCP", 4) == 0 || std::memcmp(p, "RVXD", 4) == 0 || std::memcmp(p, "RVRS", 4) == 0;
}

// Whether the bytes at a piece start of the shipped file need a guard before them.
bool NeedsGuard(FILE* in, int64_t at, bool fileStart) {
  char head[5] = {0, 0, 0, 0, 0};
  if (fseeko(in, at, SEEK_SET) != 0) return false;
  size_t n = std::fread(head, 1, sizeof head, in);
  return IsMarker(head, n) || (fileStart && n >= 4 && std::memcmp(head, "LZMA", 4) == 0);
}

// Walks the pieces of the shipped file; out == nullptr only counts the guards.
int GuardPass(const std::string& file, FILE* out) {
  int64_t size = platform::FileSize(file);
  platform::FileHandle in = size < 0 ? platform::FileHandle() : platform::OpenFile(file, "rb");
  if (!in) return -1;
  std::vector<char> buffer(out ? static_cast<size_t>(kPieceSize) : 0);
  int guards = 0;
  int64_t position = 0;
  bool ok = true;
  while (ok && position < size) {
    int64_t room = kPieceSize;
    if (NeedsGuard(in.get(), position, position == 0)) {
      ++guards;
      room -= sizeof kGuard;
      if (out) ok = std::fwrite(kGuard, 1, sizeof kGuard, out) == sizeof kGuard;
    }
    const int64_t take = size - position < room ? size - position : room;
    if (out && ok) {
      ok = fseeko(in.get(), position, SEEK_SET) == 0 &&
           std::fread(buffer.data(), 1, static_cast<size_t>(take), in.get()) == static_cast<size_t>(take) &&
           std::fwrite(buffer.data(), 1, static_cast<size_t>(take), out) == static_cast<size_t>(take);
    }
    position += take;
  }
  return ok ? guards : -1;
}

// A delta container is read piece by piece too: only one with no marker at a later piece start
// comes out of the engine unchanged.
bool DeltaIsSafe(const std::string& container) {
  int64_t size = platform::FileSize(container);
  platform::FileHandle in = size < 0 ? platform::FileHandle() : platform::OpenFile(container, "rb");
  if (!in) return false;
  bool safe = true;
  for (int64_t at = kPieceSize; safe && at < size; at += kPieceSize) safe = !NeedsGuard(in.get(), at, false);
  return safe;
}

// The first `size` bytes of a file into a file of their own.
bool CopyHead(const std::string& from, const std::string& to, int64_t size) {
  platform::FileHandle in = platform::OpenFile(from, "rb");
  platform::FileHandle out = in ? platform::OpenFile(to, "wb") : platform::FileHandle();
  if (!out) return false;
  std::vector<char> buffer(static_cast<size_t>(size));
  const size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
  bool ok = std::fwrite(buffer.data(), 1, n, out.get()) == n;
  return out.Close() && ok;
}

// Whether a delta of the whole file can beat the payload found so far, judged by the delta of the
// files' first kDeltaProbe bytes: unrelated versions (a file replaced by new data) give a probe
// delta no smaller than the same share of the best payload, and encoding the whole file would
// only cost time. Small files are always tried.
bool DeltaLooksWorthIt(const std::string& oldFile, const std::string& newFile, const std::string& workPrefix,
                       int64_t newSize, int64_t bestSize) {
  constexpr int64_t kDeltaProbe = 4 << 20;
  if (newSize < 4 * kDeltaProbe || platform::FileSize(oldFile) < kDeltaProbe) return true;
  const std::string oldHead = workPrefix + "probe-old", newHead = workPrefix + "probe-new",
                    delta = workPrefix + "probe-delta";
  bool worth = true;
  if (CopyHead(oldFile, oldHead, kDeltaProbe) && CopyHead(newFile, newHead, kDeltaProbe) &&
      RvPatcher_xdelta::Instance()->MakeDelta(oldHead, newHead, delta) == 0) {
    const double share =
        static_cast<double>(bestSize) * static_cast<double>(kDeltaProbe) / static_cast<double>(newSize);
    worth = static_cast<double>(platform::FileSize(delta)) < share;
  }
  platform::DeleteFile(oldHead);
  platform::DeleteFile(newHead);
  platform::DeleteFile(delta);
  return worth;
}

}  // namespace

bool LooksCompressible(const std::string& file) {
  std::vector<unsigned char> sample(1 << 20);
  {
    platform::FileHandle in = platform::OpenFile(file, "rb");
    if (!in) return false;
    sample.resize(std::fread(sample.data(), 1, sample.size(), in.get()));
  }
  if (sample.empty()) return false;
  uLongf packedSize = compressBound(static_cast<uLong>(sample.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, sample.data(), static_cast<uLong>(sample.size()), 1) != Z_OK) return true;
  return packedSize < sample.size() - sample.size() * 3 / 100;
}

int CountGuardMarkers(const std::string& file) {
  return GuardPass(file, nullptr);
}

bool WriteGuardedCopy(const std::string& file, const std::string& destination) {
  MakeDirsForPath(destination, true);
  platform::FileHandle out = platform::OpenFile(destination, "wb");
  if (!out) return false;
  bool ok = GuardPass(file, out.get()) >= 0;
  ok = out.Close() && ok;
  return ok;
}

bool MakePayload(const std::string& oldFile, const std::string& newFile, const std::string& workPrefix,
                 const LzmaContainerOptions& lzma, bool tryDelta, Payload* payload, std::string* error) {
  const int guards = CountGuardMarkers(newFile);
  if (guards < 0) {
    *error = "cannot read " + newFile;
    return false;
  }
  Payload best;
  best.form = PayloadForm::kWhole;
  best.path = newFile;
  if (guards > 0) {
    best.path = workPrefix + "guarded";
    if (!WriteGuardedCopy(newFile, best.path)) {
      *error = "cannot write " + best.path;
      return false;
    }
  }
  best.size = platform::FileSize(best.path);

  LzmaContainerOptions options = lzma;
  options.abandonIncompressible = true;
  const std::string packed = workPrefix + "lzma";
  if (best.size > 0 && LooksCompressible(best.path) && WriteLzmaContainer(best.path, packed, options)) {
    const int64_t packedSize = platform::FileSize(packed);
    if (packedSize >= 0 && packedSize < best.size) best = Payload{PayloadForm::kLzma, packed, packedSize};
  }

  if (tryDelta && DeltaLooksWorthIt(oldFile, newFile, workPrefix, platform::FileSize(newFile), best.size)) {
    const std::string delta = workPrefix + "delta";
    if (RvPatcher_xdelta::Instance()->MakeDelta(oldFile, newFile, delta) == 0 && DeltaIsSafe(delta)) {
      const int64_t deltaSize = platform::FileSize(delta);
      if (deltaSize >= 0 && deltaSize < best.size) best = Payload{PayloadForm::kDelta, delta, deltaSize};
    }
  }
  *payload = best;
  return true;
}
