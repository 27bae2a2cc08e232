// Marker containers: file data preceded by five-byte markers ("RVCP", "RVXD", "RVRS", each with a
// zero byte, in this order, each at most once). "RVXD" says the rest is a VCDIFF delta.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Copies source to destination in pieces of 10 MiB, removing the markers found at the start of
// every piece (publishers' files rely on the piece-wise rule). *isDelta is set when an "RVXD"
// marker was removed. False when a file cannot be opened, sized, read or written.
bool CopyWithoutMarkers(const std::string& source, const std::string& destination, bool* isDelta);

// Whether any 10 MiB piece of the file begins with a marker (true also when it cannot be read,
// so that the caller takes the careful path).
bool FileHasMarkers(const std::string& path);

// The same removal on a stream of known total size: bytes go in as they come, in any portions,
// and out to sink without the markers at the piece starts.
class MarkerStripper {
 public:
  MarkerStripper(int64_t totalSize, std::function<bool(const char*, size_t)> sink);
  // False when the sink refused, or more bytes arrive than the total size.
  bool Write(const char* data, size_t size);
  // True when exactly the total size went in and everything reached the sink.
  bool Finish();
  bool IsDelta() const { return m_isDelta; }

 private:
  bool EmitHead();

  int64_t m_total;
  int64_t m_position = 0;
  std::function<bool(const char*, size_t)> m_sink;
  std::string m_head;  // the first bytes of the current piece, held until the markers are known
  bool m_isDelta = false;
  bool m_ok = true;
};

// The five bytes of the delta marker, as the publisher writes them before a VCDIFF delta.
constexpr const char kDeltaMarker[5] = {'R', 'V', 'X', 'D', '\0'};
