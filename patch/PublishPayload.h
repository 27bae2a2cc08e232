// What a package carries for one published file, chosen so that the launcher's engine turns it
// back into the file exactly and the package stays small.
#pragma once

#include <cstdint>
#include <string>

#include "patch/LzmaContainerWriter.h"

enum class PayloadForm { kWhole, kLzma, kDelta };

struct Payload {
  PayloadForm form = PayloadForm::kWhole;
  std::string path;  // system path of the bytes to put into the package
  int64_t size = 0;
};

// The engine removes markers at the start of every 10 MiB piece and takes a file that begins
// with "LZMA" for a container. A file that would be misread ships with an "RVRS" marker before
// each such piece (the engine removes exactly that marker and nothing after it). Returns the
// number of markers a guarded copy needs (0: the file ships as it is), or -1 when unreadable.
int CountGuardMarkers(const std::string& file);
bool WriteGuardedCopy(const std::string& file, const std::string& destination);

// A quick look at the start of the file: data a fast deflate cannot shrink by 3% is not worth
// compressing (LZMA and deflate are slow on such data and gain nothing).
bool LooksCompressible(const std::string& file);

// The smallest safe payload of a file: itself (guarded when needed) or its LZMA container, and
// for a changed file also a delta against the old version. Working files go below workPrefix
// (a system path prefix ending in a separator). False with a message when a file cannot be read
// or written.
bool MakePayload(const std::string& oldFile, const std::string& newFile, const std::string& workPrefix,
                 const LzmaContainerOptions& lzma, bool tryDelta, Payload* payload, std::string* error);
