// The segmented downloader's diagnostic lines, sent to a listener titled by a fixed GUID (a
// trace viewer) when one exists, and dropped otherwise.
//
// One message: byte 0 = 1, byte 1 = the segment index, byte 2 = the level, byte 3 = 0, then the
// text (at most 2047 bytes) and its terminating zero, padded with zeros to text length + 9.
#pragma once

namespace DARIZIV {

constexpr const char* kTraceTitle = "{74680574-FCAD-40bc-B9D7-3BED3B0EA4C2}";
constexpr int kTraceInfo = 0;
constexpr int kTraceError = 1;
constexpr int kTraceMaxText = 2047;

void Trace(int segment, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace DARIZIV
