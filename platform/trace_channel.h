// A one-way diagnostic channel to a listener known by a title (the system sends copy-data
// messages to a window found by its title). Each message is one datagram to the abstract Unix
// socket named by the title; while nobody listens, a message is dropped. Sending never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Sends one message; false when it was dropped (nobody listens, or the listener is full).
bool SendToTitledListener(const std::string& title, const void* data, size_t size);

// The receiving end: owns the title while it exists.
class TitledListener {
 public:
  explicit TitledListener(const std::string& title);
  ~TitledListener();
  TitledListener(const TitledListener&) = delete;
  TitledListener& operator=(const TitledListener&) = delete;

  bool ok() const { return m_fd >= 0; }  // false when the title is taken or no socket could be made
  // Waits up to timeoutMs for the next message; false on time-out.
  bool Receive(std::string* message, uint32_t timeoutMs);

 private:
  int m_fd = -1;
};

}  // namespace platform
