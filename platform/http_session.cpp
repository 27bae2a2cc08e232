/*
 * Carries out HTTP GET requests over libcurl behind a session, connection and request interface,
 * with numeric status callbacks and thread-local error codes. A session holds one libcurl global
 * initialisation and hands its agent and callback to each connection. A connection builds a URL
 * and a configured easy handle for each request. Send attaches that handle to the request's own
 * multi handle and drives it until the final header block is read. Read then drives it further,
 * taking body bytes from a buffer that OnBody fills and pauses at a limit, while the socket and
 * pre-request callbacks turn connection steps into status reports.
 */
#include "platform/http_session.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace platform {
namespace {

// Each thread sees only the errors of its own calls, and LastInternetError reads this value.
thread_local int t_lastError = 0;

void SetLastInternetError(int error) {
  t_lastError = error;
}

// Maps the libcurl code of a finished transfer to a kInternetError value; any code not listed
// becomes kInternetErrorInternal.
int ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kInternetErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return kInternetErrorCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kInternetErrorTimeout;
    case CURLE_ABORTED_BY_CALLBACK:
      return kInternetErrorOperationCancelled;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kInternetErrorRedirectFailed;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
      return kInternetErrorConnectionAborted;
    default:
      return kInternetErrorInternal;
  }
}

// Unread body bytes above which the transfer pauses until the reader catches up.
constexpr size_t kBufferLimit = 64 * 1024;
// How often a waiting call looks at the cancel flag.
constexpr int kPollMs = 20;
constexpr long kMaxRedirects = 10;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.data(), prefix, n) == 0;
}

// Strips spaces, tabs and line ends at both ends, so "  12\r" gives "12"; all-blank text gives an
// empty string.
std::string Trim(std::string text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

}  // namespace

int LastInternetError() {
  return t_lastError;
}

// State of one request, shared by the public methods and the libcurl callbacks, which get it as
// their user pointer. It owns the easy handle, the multi handle and the header list, and frees
// them in its destructor.
struct InternetRequest::Impl {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  InternetStatusCallback callback = nullptr;
  uintptr_t context = 0;
  const std::atomic<bool>* cancel = nullptr;
  std::string host;  // of the current target, for the resolving status

  // sent is set once the easy handle is in the multi handle; done and result record libcurl's
  // CURLMSG_DONE message.
  bool sent = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  // resolvingReported limits the resolving status to one report per host. socketOpened pairs a
  // newly opened socket with a single connected report.
  bool resolvingReported = false;
  bool socketOpened = false;

  // The header block being read, and the final one.
  int blockStatus = 0;
  std::string blockLocation;
  std::string blockLength;
  bool blockHasLength = false;
  bool headersComplete = false;
  int statusCode = 0;
  std::string contentLength;
  bool hasContentLength = false;

  // Bytes from readPos to the end of buffer are unread. paused is true while libcurl holds back a
  // chunk that OnBody refused.
  std::string buffer;  // body bytes not yet read
  size_t readPos = 0;
  bool paused = false;

  ~Impl() {
    // The easy handle is removed from the multi handle before either one is cleaned up, and only
    // when Send added it.
    if (multi && easy && sent) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (headers) curl_slist_free_all(headers);
  }

  void Status(uint32_t status, const std::string& information) {
    if (callback) callback(context, status, information);
  }
  bool Cancelled() const { return cancel && cancel->load(); }
  size_t Available() const { return buffer.size() - readPos; }

  // Runs at each blank header line and decides whether the block just read is the final answer. A
  // 301 with a Location followed by a 200 sets headersComplete only from the 200 block. A 3xx
  // without a Location, or a 304, counts as final.
  void EndOfHeaderBlock() {
    if (blockStatus >= 100 && blockStatus < 200) return;  // an interim answer; the real one follows
    if (blockStatus >= 300 && blockStatus < 400 && blockStatus != 304 && !blockLocation.empty()) {
      ReportRedirect();
      return;
    }
    headersComplete = true;
    statusCode = blockStatus;
    contentLength = blockLength;
    hasContentLength = blockHasLength;
  }

  // The transfer follows the Location; tell the caller where it goes.
  void ReportRedirect() {
    // Resolves the Location against the effective URL, so a relative target is reported as a full
    // URL; when that fails, the raw Location is reported.
    char* current = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
    std::string target = blockLocation;
    CURLU* url = curl_url();
    if (url && current && curl_url_set(url, CURLUPART_URL, current, 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, blockLocation.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
      char* text = nullptr;
      if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) target = text;
      curl_free(text);
      char* newHost = nullptr;
      // A new host makes the next opened socket report resolving again.
      if (curl_url_get(url, CURLUPART_HOST, &newHost, 0) == CURLUE_OK && host != newHost) {
        host = newHost;
        resolvingReported = false;
      }
      curl_free(newHost);
    }
    if (url) curl_url_cleanup(url);
    Status(kInternetStatusRedirect, target);
  }

  // A status line starts a new block and clears its fields. The status is the number after the
  // first space, so "HTTP/1.1 302 Found" gives 302, and a line without a space gives 0.
  void HeaderLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
      size_t space = line.find(' ');
      blockStatus = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
      blockLocation.clear();
      blockLength.clear();
      blockHasLength = false;
    } else if (line.empty()) {
      EndOfHeaderBlock();
    } else if (StartsWithNoCase(line, "Location:")) {
      blockLocation = Trim(line.substr(9));
    } else if (StartsWithNoCase(line, "Content-Length:")) {
      blockLength = Trim(line.substr(15));
      blockHasLength = true;
    }
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<Impl*>(self)->HeaderLine(std::string(data, size * count));
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    Impl* impl = static_cast<Impl*>(self);
    size_t length = size * count;
    // Returning the full length makes libcurl treat the dropped bytes as consumed.
    if (!impl->headersComplete) return length;  // the body of a redirection
    // The chunk is refused rather than buffered, which keeps the buffer at most kBufferLimit plus
    // one chunk. Read resumes the transfer only once everything has been read.
    if (impl->Available() >= kBufferLimit) {
      impl->paused = true;
      return CURL_WRITEFUNC_PAUSE;  // delivered again once the reader resumes the transfer
    }
    // A fully read buffer is reset instead of appended to, so consumed bytes do not pile up.
    if (impl->readPos == impl->buffer.size()) {
      impl->buffer.clear();
      impl->readPos = 0;
    }
    impl->buffer.append(data, length);
    return length;
  }

  // libcurl calls this in place of opening the socket itself, and it is used to report the address
  // as resolved and connecting. Addresses that are neither IPv4 nor IPv6 are reported as empty
  // text. The resolving status is sent only if Send or an earlier socket has not already sent it
  // for this host.
  static curl_socket_t OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    Impl* impl = static_cast<Impl*>(self);
    char text[INET6_ADDRSTRLEN] = "";
    if (address->family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address->addr)->sin_addr, text, sizeof(text));
    } else if (address->family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address->addr)->sin6_addr, text, sizeof(text));
    }
    if (!impl->resolvingReported) impl->Status(kInternetStatusResolvingName, impl->host);
    impl->resolvingReported = true;
    impl->Status(kInternetStatusNameResolved, text);
    impl->Status(kInternetStatusConnectingToServer, text);
    impl->socketOpened = true;
    // SOCK_CLOEXEC keeps the socket out of programs started by exec.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

  // Runs when the connection is ready, before the request goes out. When no new socket was opened,
  // as on a reused connection, no connected status is sent.
  static int OnPrerequest(void* self, char* primaryIp, char*, int, int) {
    Impl* impl = static_cast<Impl*>(self);
    if (impl->socketOpened) impl->Status(kInternetStatusConnectedToServer, primaryIp ? primaryIp : "");
    impl->socketOpened = false;
    return CURL_PREREQFUNC_OK;
  }

  // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, so cancelling also stops
  // a transfer inside curl_multi_perform.
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Impl*>(self)->Cancelled() ? 1 : 0;
  }

  // Runs the transfer until ready() holds or it has ended; false when cancelled.
  bool Drive(const std::function<bool()>& ready) {
    for (;;) {
      if (ready() || done) return true;
      if (Cancelled()) {
        SetLastInternetError(kInternetErrorOperationCancelled);
        return false;
      }
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        SetLastInternetError(kInternetErrorInternal);
        return false;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          done = true;
          result = message->data.result;
        }
      }
      if (ready() || done) continue;
      curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
  }
};

InternetRequest::InternetRequest(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

InternetRequest::~InternetRequest() = default;

void InternetRequest::SetCancelFlag(const std::atomic<bool>* flag) {
  m_impl->cancel = flag;
}

bool InternetRequest::Send() {
  Impl& r = *m_impl;
  // A request can be sent only once.
  if (r.sent) {
    SetLastInternetError(kInternetErrorIncorrectHandleState);
    return false;
  }
  if (curl_multi_add_handle(r.multi, r.easy) != CURLM_OK) {
    SetLastInternetError(kInternetErrorInternal);
    return false;
  }
  r.sent = true;
  // Resolving is reported here for the first host, and resolvingReported stops OnOpenSocket from
  // reporting it again.
  r.Status(kInternetStatusResolvingName, r.host);
  r.resolvingReported = true;
  if (!r.Drive([&r] { return r.headersComplete; })) return false;
  if (r.headersComplete) return true;
  // A transfer that ended cleanly without a final header block counts as an aborted connection.
  SetLastInternetError(r.result == CURLE_OK ? kInternetErrorConnectionAborted : ErrorOf(r.result));
  return false;
}

// Valid only after a successful Send. The code is that of the final block, never of an interim or
// redirect answer.
bool InternetRequest::QueryStatusCode(std::string* text) {
  if (!m_impl->headersComplete) {
    SetLastInternetError(kInternetErrorHeaderNotFound);
    return false;
  }
  *text = std::to_string(m_impl->statusCode);
  return true;
}

// The value is returned as text, without parsing. A missing header and an unsent request both give
// kInternetErrorHeaderNotFound.
bool InternetRequest::QueryContentLength(std::string* text) {
  if (!m_impl->headersComplete || !m_impl->hasContentLength) {
    SetLastInternetError(kInternetErrorHeaderNotFound);
    return false;
  }
  *text = m_impl->contentLength;
  return true;
}

// Copies at most size bytes and drives the transfer only when nothing is buffered. With 10 bytes
// buffered and size 4, three calls give 4, 4 and 2 bytes. A call that returns true with *bytesRead
// 0 marks the end of the body.
bool InternetRequest::Read(void* buffer, size_t size, size_t* bytesRead) {
  Impl& r = *m_impl;
  *bytesRead = 0;
  if (!r.headersComplete) {
    SetLastInternetError(kInternetErrorIncorrectHandleState);
    return false;
  }
  // Resuming only on an empty buffer lets the held-back chunk land in a fresh buffer below the
  // limit.
  if (r.Available() == 0 && r.paused) {
    r.paused = false;
    curl_easy_pause(r.easy, CURLPAUSE_CONT);
  }
  if (!r.Drive([&r] { return r.Available() > 0; })) return false;
  if (r.Available() > 0) {
    size_t n = std::min(size, r.Available());
    std::memcpy(buffer, r.buffer.data() + r.readPos, n);
    r.readPos += n;
    *bytesRead = n;
    return true;
  }
  // With nothing buffered and the transfer done, an error result fails this read, even after
  // earlier reads returned bytes.
  if (r.result != CURLE_OK) {
    SetLastInternetError(ErrorOf(r.result));
    return false;
  }
  return true;  // the end of the body
}

// Only GET is accepted, and an empty verb counts as GET. acceptTypes are joined into one Accept
// header, kInternetFlagReload adds no-cache headers, and other flags are ignored.
std::unique_ptr<InternetRequest> InternetConnection::OpenRequest(const std::string& verb, const std::string& objectPath,
                                                                 const std::vector<std::string>& acceptTypes,
                                                                 uint32_t flags, uintptr_t context) {
  if (!verb.empty() && verb != "GET") {
    SetLastInternetError(kInternetErrorInvalidParameter);
    return nullptr;
  }
  auto impl = std::make_unique<InternetRequest::Impl>();
  impl->callback = m_callback;
  impl->context = context;
  impl->host = m_host;
  impl->easy = curl_easy_init();
  impl->multi = curl_multi_init();
  if (!impl->easy || !impl->multi) {
    SetLastInternetError(kInternetErrorInternal);
    return nullptr;
  }
  bool ipv6 = m_host.find(':') != std::string::npos;
  std::string url = "http://" + (ipv6 ? "[" + m_host + "]" : m_host) + ":" + std::to_string(m_port) +
                    (objectPath.empty() || objectPath[0] != '/' ? "/" : "") + objectPath;
  std::string accept;
  for (const auto& type : acceptTypes) accept += (accept.empty() ? "" : ", ") + type;
  if (!accept.empty()) impl->headers = curl_slist_append(impl->headers, ("Accept: " + accept).c_str());
  if (flags & kInternetFlagReload) {
    impl->headers = curl_slist_append(impl->headers, "Pragma: no-cache");
    impl->headers = curl_slist_append(impl->headers, "Cache-Control: no-cache");
  }

  using Impl = InternetRequest::Impl;
  CURL* easy = impl->easy;
  Impl* self = impl.get();
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, m_agent.c_str()) == CURLE_OK;
  // libcurl keeps only a pointer to the header list, so Impl owns it for the whole life of the
  // easy handle.
  ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl->headers) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
  // Connecting may take up to 60 s, and a transfer that stays below 1 byte/s for 30 s ends with a
  // timeout.
  ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 60L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L) == CURLE_OK;
  // Keeps libcurl from using signals for its timeouts, which matters when several threads use it.
  ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, self) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, self) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Impl::OnOpenSocket) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, self) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Impl::OnPrerequest) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQDATA, self) == CURLE_OK;
  // Progress callbacks are off by default, and turning them on lets OnProgress stop the transfer
  // when the cancel flag is set.
  ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, self) == CURLE_OK;
  if (!ok) {
    SetLastInternetError(kInternetErrorInternal);
    return nullptr;
  }
  return std::unique_ptr<InternetRequest>(new InternetRequest(std::move(impl)));
}

std::unique_ptr<InternetSession> InternetSession::Open(const std::string& agent) {
  // libcurl counts its initialisations; every session holds one.
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
    SetLastInternetError(kInternetErrorInternal);
    return nullptr;
  }
  return std::unique_ptr<InternetSession>(new InternetSession(agent));
}

InternetSession::~InternetSession() {
  curl_global_cleanup();
}

// Only connections created after this call get the new callback, because Connect copies it.
bool InternetSession::SetStatusCallback(InternetStatusCallback callback) {
  m_callback = callback;
  return true;
}

// Accepts only plain HTTP with a non-empty host; port 0 means kInternetDefaultHttpPort, and the
// agent and callback are copied into the connection.
std::unique_ptr<InternetConnection> InternetSession::Connect(const std::string& host, uint16_t port, int service,
                                                             uintptr_t /*context: calls report with the request's*/) {
  if (host.empty() || service != kInternetServiceHttp) {
    SetLastInternetError(kInternetErrorInvalidParameter);
    return nullptr;
  }
  std::unique_ptr<InternetConnection> connection(new InternetConnection());
  connection->m_agent = m_agent;
  connection->m_host = host;
  connection->m_port = port == 0 ? kInternetDefaultHttpPort : port;
  connection->m_callback = m_callback;
  return connection;
}

}  // namespace platform
