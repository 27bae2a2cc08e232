/*
 * Move-only owner of a FILE*. A move leaves the source null, so only one owner closes the stream.
 * Close sets the member to null before fclose, so a second Close returns true and does nothing.
 */
#include "platform/file_handle.h"

#include <utility>

namespace platform {

FileHandle::~FileHandle() {
  Close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept : m_file(std::exchange(other.m_file, nullptr)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // The self-move check keeps the stream from being closed and then taken over again.
  if (this != &other) {
    Close();
    m_file = std::exchange(other.m_file, nullptr);
  }
  return *this;
}

bool FileHandle::Close() {
  FILE* file = std::exchange(m_file, nullptr);
  return file == nullptr || std::fclose(file) == 0;
}

}  // namespace platform
