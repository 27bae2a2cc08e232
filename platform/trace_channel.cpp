/*
 * Messages travel as Unix datagrams to an abstract address that MakeAddress builds from the title.
 * All senders share one nonblocking socket, and each TitledListener binds its own socket to the
 * title and polls it.
 */
#include "platform/trace_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The abstract address: a leading zero byte, then the title's bytes (no terminator).
bool MakeAddress(const std::string& title, sockaddr_un* address, socklen_t* length) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  // An empty title is refused, and the title plus the leading zero byte must fit in sun_path.
  if (title.empty() || title.size() + 1 > sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path + 1, title.data(), title.size());
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + title.size());
  return true;
}

// One unbound sending socket for the whole process, made on first use.
int SenderSocket() {
  static std::once_flag once;
  static int fd = -1;
  // call_once makes the socket only once, even when first calls race; if creation fails, -1 stays
  // for the rest of the process.
  std::call_once(once, [] { fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); });
  return fd;
}

}  // namespace

bool SendToTitledListener(const std::string& title, const void* data, size_t size) {
  sockaddr_un address;
  socklen_t length;
  if (!MakeAddress(title, &address, &length)) return false;
  int fd = SenderSocket();
  if (fd < 0) return false;
  // MSG_NOSIGNAL avoids SIGPIPE, and MSG_DONTWAIT makes a full receiver drop the message instead
  // of blocking the sender.
  ssize_t sent = sendto(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), length);
  return sent == static_cast<ssize_t>(size);
}

TitledListener::TitledListener(const std::string& title) {
  sockaddr_un address;
  socklen_t length;
  if (!MakeAddress(title, &address, &length)) return;
  m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return;
  // Binding fails when another listener already holds the title, which leaves ok() false.
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(m_fd);
    m_fd = -1;
  }
}

TitledListener::~TitledListener() {
  if (m_fd >= 0) close(m_fd);
}

bool TitledListener::Receive(std::string* message, uint32_t timeoutMs) {
  if (m_fd < 0) return false;
  pollfd waiting{m_fd, POLLIN, 0};
  // poll returns zero on time-out and a negative value on error; both report false.
  if (poll(&waiting, 1, static_cast<int>(timeoutMs)) <= 0) return false;
  // A datagram longer than this buffer is cut to its size by recv.
  char buffer[65536];
  ssize_t received = recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
  if (received < 0) return false;
  message->assign(buffer, static_cast<size_t>(received));
  return true;
}

}  // namespace platform
