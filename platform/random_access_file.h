// A file written at offsets: the downloader's staging file, whose parts arrive out of order
// over several connections and whose bytes survive an interrupted transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_descriptor.h"

namespace platform {

class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  // Opens (creating) the file for reading and writing; keeps its bytes unless truncate is set.
  // False (errno tells why) when it cannot be opened.
  bool Open(const std::string& path, bool truncate);
  bool IsOpen() const { return static_cast<bool>(m_fd); }
  // Writes all of data at offset; false on a short or failed write (errno tells why).
  bool WriteAt(const void* data, size_t size, int64_t offset);
  bool Truncate(int64_t size);
  // The size on disk, -1 when it cannot be read.
  int64_t Size() const;
  bool Close();

 private:
  FileDescriptor m_fd;
};

}  // namespace platform
