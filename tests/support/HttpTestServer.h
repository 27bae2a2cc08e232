// A real HTTP/1.1 server on 127.0.0.1 for tests, on a free port it picks itself.
//
//   qmtest::HttpTestServer server;                 // listening once the constructor returns
//   server.SetFile("/GH/PCOB/version.txt", "1.0.2");  // in-memory file
//   server.ServeFolder(scratch.path());            // or files below a folder (GET /a/b -> <folder>/a/b)
//   std::string url = server.Url("/GH/PCOB/version.txt");
//   server.SetBehaviour("/big.zip", qmtest::HttpPathBehaviour::CutAfter(1000));  // misbehave
//   server.SetPostReply("/qm-bi-log-service/UploadHttpServlet", {200, "0"});
//   auto requests = server.RequestsFor("/qm-bi-log-service/UploadHttpServlet");
//
// GET (and HEAD) answer in-memory files first, then files of the served folder, else 404.
// Files carry an ETag (of their content) and a Last-Modified date and are served in ranges
// ("Range: bytes=a-b", honouring If-Range) as static servers do, unless a behaviour says otherwise.
// POST answers with the reply or handler set for its path, else 404. Every request is recorded
// before it is answered. Stalls and slow sends end promptly when the server stops, so a test
// may destroy the server at any time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qmtest {

struct HttpRequestRecord {
  std::string method;  // "GET", "POST", ...
  std::string path;    // decoded path, e.g. "/GH/PCOB/version.txt"
  std::string query;   // raw text after "?", empty when none
  std::string body;    // raw request body
  std::vector<std::pair<std::string, std::string>> headers;

  // The first value of a header (name compared without regard to case), or "".
  std::string Header(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
};

// How the server answers GETs of one path. The default answers the file as it is.
struct HttpPathBehaviour {
  int status = 0;                // non-zero: answer this status with errorBody instead of the file
  int statusTimes = 0;           // > 0: answer the status only this many times, then the file
  std::string errorBody;         // body of such an answer
  std::string redirectTo;        // non-empty: answer 302 with this Location (a path or a URL)
  bool omitLength = false;       // no Content-Length: the body ends when the connection closes
  int64_t announcedLength = -1;  // >= 0: announce this Content-Length whatever the body's size
                                 // (more than the body: the connection closes after the body)
  int64_t cutAfter = -1;         // >= 0: close the connection after this many body bytes
  int64_t stallAfter = -1;       // >= 0: after this many body bytes send nothing for stallMs
  uint32_t stallMs = 0;          // 0: stall until the server stops
  int64_t bytesPerSecond = 0;    // > 0: send the body at about this rate (in pieces of 1/20 s)
  bool noRanges = false;         // Range headers are ignored: always the whole file with 200
  bool noETag = false;           // no ETag header (Last-Modified alone validates)
  bool noValidator = false;      // neither ETag nor Last-Modified
  bool corruptRanges = false;    // every 206 answer carries other bytes than the file's

  static HttpPathBehaviour Status(int status, std::string errorBody);
  static HttpPathBehaviour Redirect(std::string location);
  static HttpPathBehaviour NoLength();
  static HttpPathBehaviour AnnounceLength(int64_t length);
  static HttpPathBehaviour CutAfter(int64_t bytes);
  static HttpPathBehaviour StallAfter(int64_t bytes, uint32_t ms);
  static HttpPathBehaviour Paced(int64_t bytesPerSecond);
  static HttpPathBehaviour NoRanges();
};

class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  bool ok() const;  // false when no port could be bound
  int port() const;
  std::string BaseUrl() const;                     // "http://127.0.0.1:<port>"
  std::string Url(const std::string& path) const;  // BaseUrl() + path ("/..." expected)

  void ServeFolder(const std::string& osPath);
  void SetFile(const std::string& path, std::string bytes);
  void RemoveFile(const std::string& path);
  void SetBehaviour(const std::string& path, const HttpPathBehaviour& behaviour);
  void ClearBehaviour(const std::string& path);
  void SetPostReply(const std::string& path, const HttpReply& reply);
  void SetPostHandler(const std::string& path, std::function<HttpReply(const HttpRequestRecord&)> handler);

  // Body bytes the server has sent for GETs of a path, over all answers.
  int64_t BodyBytesSent(const std::string& path) const;
  // Waits until at least bytes of GET bodies of a path have been sent; false on time-out.
  bool WaitForBodyBytes(const std::string& path, int64_t bytes, uint32_t timeoutMs) const;
  std::vector<HttpRequestRecord> Requests() const;
  std::vector<HttpRequestRecord> RequestsFor(const std::string& path) const;
  void ClearRequests();
  // Waits until at least count requests have been recorded; false on time-out.
  bool WaitForRequests(size_t count, uint32_t timeoutMs) const;
  // Waits until at most count answers are in progress: an answer lasts from its request until
  // its body has been sent or its connection has broken (a client that went away). False on
  // time-out.
  bool WaitForAnswersInProgress(size_t count, uint32_t timeoutMs) const;

  // Stops listening, wakes stalled answers and waits for every connection to end. Idempotent.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace qmtest
