// A small HTTP client with the calls and status callbacks of the platform's internet functions
// (open a session, connect, open a request, send it, query the status code and the content
// length, read the body), built on libcurl. Every call is synchronous: the status callback runs
// on the calling thread during the call that triggers it. Redirections are followed.
//
// A failed call returns false or null and leaves its reason in LastInternetError().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Status values given to the status callback.
constexpr uint32_t kInternetStatusResolvingName = 10;       // information: the host name
constexpr uint32_t kInternetStatusNameResolved = 11;        // information: the address
constexpr uint32_t kInternetStatusConnectingToServer = 20;  // information: the address
constexpr uint32_t kInternetStatusConnectedToServer = 21;   // information: the address
constexpr uint32_t kInternetStatusRedirect = 110;           // information: the new URL

constexpr int kInternetServiceHttp = 3;
constexpr uint16_t kInternetDefaultHttpPort = 80;
constexpr uint32_t kInternetFlagReload = 0x80000000;  // fetch from the server, never from a cache

// Reasons of failed calls.
constexpr int kInternetErrorInvalidParameter = 87;
constexpr int kInternetErrorTimeout = 12002;
constexpr int kInternetErrorInternal = 12004;
constexpr int kInternetErrorNameNotResolved = 12007;
constexpr int kInternetErrorOperationCancelled = 12017;
constexpr int kInternetErrorIncorrectHandleState = 12019;
constexpr int kInternetErrorCannotConnect = 12029;
constexpr int kInternetErrorConnectionAborted = 12030;
constexpr int kInternetErrorHeaderNotFound = 12150;
constexpr int kInternetErrorRedirectFailed = 12156;

// The reason of the calling thread's last failed call.
int LastInternetError();

using InternetStatusCallback = void (*)(uintptr_t context, uint32_t status, const std::string& information);

class InternetRequest {
 public:
  ~InternetRequest();
  InternetRequest(const InternetRequest&) = delete;
  InternetRequest& operator=(const InternetRequest&) = delete;

  // Waits in Send and Read end with kInternetErrorOperationCancelled soon after *flag becomes
  // true (the flag may be set from any thread and must outlive the request).
  void SetCancelFlag(const std::atomic<bool>* flag);
  // Sends the request and returns once the final response's headers have arrived.
  bool Send();
  // Texts of the final response's headers; false before Send succeeded or when absent.
  bool QueryStatusCode(std::string* text);
  bool QueryContentLength(std::string* text);
  // Reads up to size bytes of the body; *bytesRead 0 with true at its end. A body shorter than
  // its announced length, a broken connection or 30 seconds without data fail.
  bool Read(void* buffer, size_t size, size_t* bytesRead);

 private:
  friend class InternetConnection;
  struct Impl;
  explicit InternetRequest(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

class InternetConnection {
 public:
  // A GET request for objectPath (the path and query of the URL). verb must be "GET".
  std::unique_ptr<InternetRequest> OpenRequest(const std::string& verb, const std::string& objectPath,
                                               const std::vector<std::string>& acceptTypes, uint32_t flags,
                                               uintptr_t context);

 private:
  friend class InternetSession;
  InternetConnection() = default;
  std::string m_agent;
  std::string m_host;
  uint16_t m_port = kInternetDefaultHttpPort;
  InternetStatusCallback m_callback = nullptr;
};

class InternetSession {
 public:
  // Null when the HTTP library cannot be initialised. The proxy settings of the environment apply.
  static std::unique_ptr<InternetSession> Open(const std::string& agent);
  ~InternetSession();
  InternetSession(const InternetSession&) = delete;
  InternetSession& operator=(const InternetSession&) = delete;

  // Connections and requests made afterwards report to callback (null: none).
  bool SetStatusCallback(InternetStatusCallback callback);
  // Only the HTTP service is offered; port 0 means 80. Nothing is sent yet.
  std::unique_ptr<InternetConnection> Connect(const std::string& host, uint16_t port, int service, uintptr_t context);

 private:
  explicit InternetSession(std::string agent) : m_agent(std::move(agent)) {}
  std::string m_agent;
  InternetStatusCallback m_callback = nullptr;
};

}  // namespace platform
