// Marker containers: file data preceded by five-byte markers ("RVCP", "RVXD", "RVRS", each with a
// zero byte, in this order, each at most once). "RVXD" says the rest is a VCDIFF delta.
#pragma once

#include <string>

// Copies source to destination in pieces of 10 MiB, removing the markers found at the start of
// every piece (publishers' files rely on the piece-wise rule). *isDelta is set when an "RVXD"
// marker was removed. False when a file cannot be opened, sized, read or written.
bool CopyWithoutMarkers(const std::string& source, const std::string& destination, bool* isDelta);

// The five bytes of the delta marker, as the publisher writes them before a VCDIFF delta.
constexpr const char kDeltaMarker[5] = {'R', 'V', 'X', 'D', '\0'};
