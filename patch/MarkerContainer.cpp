#include "patch/MarkerContainer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base/FileHelpers.h"
#include "platform/files.h"
#include "platform/hardlink.h"

namespace {

constexpr size_t kPieceSize = 10485760;
constexpr size_t kMarkerSize = 5;

bool StartsWithMarker(const char* data, size_t length, const char* letters) {
  return length >= kMarkerSize && std::memcmp(data, letters, 4) == 0 && data[4] == '\0';
}

// Whether any piece of the file begins with a marker.
bool HasMarkers(FILE* in, int64_t size) {
  for (int64_t at = 0; at < size; at += static_cast<int64_t>(kPieceSize)) {
    char head[kMarkerSize];
    if (fseeko(in, at, SEEK_SET) != 0) return true;
    size_t n = std::fread(head, 1, sizeof head, in);
    if (StartsWithMarker(head, n, "RVCP") || StartsWithMarker(head, n, "RVXD") || StartsWithMarker(head, n, "RVRS")) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool CopyWithoutMarkers(const std::string& source, const std::string& destination, bool* isDelta) {
  *isDelta = false;
  int64_t remaining = platform::FileSize(source);
  if (remaining < 0) return false;
  platform::FileHandle in = platform::OpenFile(source, "rb");
  if (!in) return false;
  if (!MakeDirsForPath(destination, true)) return false;
  // The destination may be another name of the source (an earlier link): truncating it in place
  // would destroy the source, so it goes first.
  if (platform::PathExists(destination)) platform::DeleteFile(destination);
  // Nothing to remove: the destination becomes a second name of the source instead of a copy.
  const bool markers = HasMarkers(in.get(), remaining);
  if (!markers && platform::CreateHardLink(source, destination)) return true;
  if (fseeko(in.get(), 0, SEEK_SET) != 0) return false;
  platform::FileHandle out = platform::OpenFile(destination, "wb");
  if (!out) return false;
  std::vector<char> buffer(remaining < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(remaining) : kPieceSize);
  bool ok = true;
  while (ok && remaining > 0) {
    const size_t piece = remaining < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(remaining) : kPieceSize;
    ok = std::fread(buffer.data(), 1, piece, in.get()) == piece;
    if (!ok) break;
    size_t start = 0;
    if (StartsWithMarker(buffer.data() + start, piece - start, "RVCP")) start += kMarkerSize;
    if (StartsWithMarker(buffer.data() + start, piece - start, "RVXD")) {
      start += kMarkerSize;
      *isDelta = true;
    }
    if (StartsWithMarker(buffer.data() + start, piece - start, "RVRS")) start += kMarkerSize;
    const size_t length = piece - start;
    ok = std::fwrite(buffer.data() + start, 1, length, out.get()) == length;
    remaining -= static_cast<int64_t>(piece);
  }
  ok = out.Close() && ok;
  // The copy keeps the unpacked file's mode (a program stays executable), as a second name would.
  return ok && platform::CopyPermissions(source, destination);
}
