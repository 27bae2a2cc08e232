/*
 * Removes the five-byte markers that may open each 10 MiB piece of a file, either by copying a
 * whole file or by filtering a stream as it arrives. Both paths cut the data at the same piece
 * boundaries, counted from the file's start, and measure each piece's leading markers with
 * MarkerBytes. MarkerStripper holds each piece's first bytes in m_head until the markers can be
 * decided, then forwards the rest unchanged.
 */
#include "patch/MarkerContainer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "common/base/FileHelpers.h"
#include "platform/files.h"
#include "platform/hardlink.h"

namespace {

constexpr size_t kPieceSize = 10485760;
constexpr size_t kMarkerSize = 5;

// Only the four letters are compared; the fifth byte must be zero, and fewer than five bytes never
// hold a marker.
bool StartsWithMarker(const char* data, size_t length, const char* letters) {
  return length >= kMarkerSize && std::memcmp(data, letters, 4) == 0 && data[4] == '\0';
}

// Whether any piece of the file begins with a marker.
bool HasMarkers(FILE* in, int64_t size) {
  for (int64_t at = 0; at < size; at += static_cast<int64_t>(kPieceSize)) {
    char head[kMarkerSize];
    // A failed seek counts as markers, so the caller copies rather than linking.
    if (fseeko(in, at, SEEK_SET) != 0) return true;
    size_t n = std::fread(head, 1, sizeof head, in);
    if (StartsWithMarker(head, n, "RVCP") || StartsWithMarker(head, n, "RVXD") || StartsWithMarker(head, n, "RVRS")) {
      return true;
    }
  }
  return false;
}

// The markers a piece of pieceLength bytes starting with head (at least min(15, pieceLength)
// bytes) begins with: the number of bytes they take.
size_t MarkerBytes(const char* head, size_t pieceLength, bool* isDelta) {
  size_t start = 0;
  // Markers are only recognised in the order RVCP, RVXD, RVRS, each right after the previous one,
  // so a piece starting "RVRS\0RVCP\0" gives 5 and keeps the second marker.
  if (StartsWithMarker(head + start, pieceLength - start, "RVCP")) start += kMarkerSize;
  if (StartsWithMarker(head + start, pieceLength - start, "RVXD")) {
    start += kMarkerSize;
    *isDelta = true;
  }
  if (StartsWithMarker(head + start, pieceLength - start, "RVRS")) start += kMarkerSize;
  return start;
}

}  // namespace

bool FileHasMarkers(const std::string& path) {
  const int64_t size = platform::FileSize(path);
  platform::FileHandle in = size < 0 ? platform::FileHandle() : platform::OpenFile(path, "rb");
  return !in || HasMarkers(in.get(), size);
}

MarkerStripper::MarkerStripper(int64_t totalSize, std::function<bool(const char*, size_t)> sink)
    : m_total(totalSize), m_sink(std::move(sink)) {}

bool MarkerStripper::EmitHead() {
  // Called just after the head's last byte was counted, so m_position - 1 lies in the head's
  // piece: with a total of 10 MiB + 7, the second piece's 7-byte head ends at 10 MiB + 7, giving
  // pieceStart 10 MiB and pieceLength 7.
  const int64_t pieceStart = (m_position - 1) / static_cast<int64_t>(kPieceSize) * static_cast<int64_t>(kPieceSize);
  const int64_t left = m_total - pieceStart;
  const size_t pieceLength = left < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(left) : kPieceSize;
  const size_t skip = MarkerBytes(m_head.data(), pieceLength, &m_isDelta);
  // A head made only of markers sends nothing rather than an empty portion.
  const bool ok = skip >= m_head.size() || m_sink(m_head.data() + skip, m_head.size() - skip);
  m_head.clear();
  return ok;
}

bool MarkerStripper::Write(const char* data, size_t size) {
  constexpr size_t kHeadSize = 3 * kMarkerSize;
  while (m_ok && size > 0) {
    if (m_position >= m_total) return m_ok = false;
    const int64_t offset = m_position % static_cast<int64_t>(kPieceSize);
    const int64_t pieceLeft = std::min<int64_t>(static_cast<int64_t>(kPieceSize) - offset, m_total - m_position);
    const int64_t pieceLength = offset + pieceLeft;
    // The head is 15 bytes, room for all three markers, or the whole piece when that is shorter.
    const size_t headLength = static_cast<size_t>(std::min<int64_t>(kHeadSize, pieceLength));
    size_t take;
    // Example: at a piece start, writes of 3 and then 20 bytes hold 3, take 12 more to complete
    // the head and emit it, then pass the last 8 straight to the sink.
    if (static_cast<size_t>(offset) < headLength) {
      take = std::min(size, headLength - static_cast<size_t>(offset));
      m_head.append(data, take);
      m_position += static_cast<int64_t>(take);
      if (m_head.size() == headLength) m_ok = EmitHead();
    } else {
      take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), pieceLeft));
      m_position += static_cast<int64_t>(take);
      m_ok = m_sink(data, take);
    }
    data += take;
    size -= take;
  }
  return m_ok;
}

bool MarkerStripper::Finish() {
  return m_ok && m_position == m_total && m_head.empty();
}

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
  // The buffer holds one whole piece, so MarkerBytes always sees the bytes it needs; an empty
  // source gives an empty buffer and the loop never runs.
  std::vector<char> buffer(remaining < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(remaining) : kPieceSize);
  bool ok = true;
  while (ok && remaining > 0) {
    const size_t piece = remaining < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(remaining) : kPieceSize;
    ok = std::fread(buffer.data(), 1, piece, in.get()) == piece;
    if (!ok) break;
    const size_t start = MarkerBytes(buffer.data(), piece, isDelta);
    const size_t length = piece - start;
    ok = std::fwrite(buffer.data() + start, 1, length, out.get()) == length;
    remaining -= static_cast<int64_t>(piece);
  }
  ok = out.Close() && ok;
  // The copy keeps the unpacked file's mode (a program stays executable), as a second name would.
  return ok && platform::CopyPermissions(source, destination);
}
