/*
 * Runs an HTTP server on a loopback port inside the test process, serving in-memory files or a
 * folder and misbehaving per path on request. Every handler works on one shared State: each GET
 * and POST is recorded and counted as an answer in progress, GETs follow the path's behaviour
 * (status, redirect, ranges, missing or false length, cut, stall, pacing) and POSTs go to a
 * registered handler. One mutex guards all of State, and one condition variable wakes waiters on
 * each recorded request, each body chunk, each finished answer and on stop; the Wait methods and
 * the stalls rely on it. The constructor binds and starts the listener thread; Stop or the
 * destructor ends it.
 */
#include "HttpTestServer.h"

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace qmtest {

// Header names match case-insensitively and the first match wins; an absent header gives "", the
// same as one present but empty.
std::string HttpRequestRecord::Header(const std::string& name) const {
  for (const auto& header : headers) {
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return header.second;
  }
  return "";
}

// Each factory changes one field of a default-constructed behaviour; combinations are built by
// setting more fields on the result.
HttpPathBehaviour HttpPathBehaviour::Status(int status, std::string errorBody) {
  HttpPathBehaviour b;
  b.status = status;
  b.errorBody = std::move(errorBody);
  return b;
}
HttpPathBehaviour HttpPathBehaviour::Redirect(std::string location) {
  HttpPathBehaviour b;
  b.redirectTo = std::move(location);
  return b;
}
HttpPathBehaviour HttpPathBehaviour::NoLength() {
  HttpPathBehaviour b;
  b.omitLength = true;
  return b;
}
HttpPathBehaviour HttpPathBehaviour::AnnounceLength(int64_t length) {
  HttpPathBehaviour b;
  b.announcedLength = length;
  return b;
}
HttpPathBehaviour HttpPathBehaviour::CutAfter(int64_t bytes) {
  HttpPathBehaviour b;
  b.cutAfter = bytes;
  return b;
}
// ms 0 stalls until the server stops, since Pause treats 0 as no timeout.
HttpPathBehaviour HttpPathBehaviour::StallAfter(int64_t bytes, uint32_t ms) {
  HttpPathBehaviour b;
  b.stallAfter = bytes;
  b.stallMs = ms;
  return b;
}
HttpPathBehaviour HttpPathBehaviour::NoRanges() {
  HttpPathBehaviour b;
  b.noRanges = true;
  return b;
}
// SendBody writes bytesPerSecond / 20 bytes per 50 ms pause: 2000 gives 100-byte pieces, 10 gives
// 1-byte pieces.
HttpPathBehaviour HttpPathBehaviour::Paced(int64_t bytesPerSecond) {
  HttpPathBehaviour b;
  b.bytesPerSecond = bytesPerSecond;
  return b;
}

struct HttpTestServer::State {
  httplib::Server server;
  std::thread listener;
  int port = -1;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;  // a request was recorded, or the server stops
  bool stopping = false;
  std::string folder;
  // Bodies are shared and const, so a response still sending keeps its bytes when SetFile replaces
  // or RemoveFile drops the path.
  std::map<std::string, std::shared_ptr<const std::string>> files;
  std::map<std::string, std::pair<std::string, std::string>> validators;  // ETag, Last-Modified
  // Counts SetFile calls over all paths; each call's count becomes its Last-Modified time.
  int fileVersions = 0;
  // Body bytes written per path, summed over every answer and never reset.
  std::map<std::string, int64_t> bodyBytesSent;
  std::map<std::string, HttpPathBehaviour> behaviours;
  std::map<std::string, std::function<HttpReply(const HttpRequestRecord&)>> postHandlers;
  std::vector<HttpRequestRecord> requests;
  size_t answering = 0;  // answers whose response is not done yet

  // Counts an answer from its request until its response is done (the body sent, or the
  // connection broken): the token goes with the response's body provider.
  std::shared_ptr<void> AnswerToken() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++answering;
    }
    // The pointer holds no object; its deleter runs when the last copy goes, the handler's local
    // one or those captured by a body provider, and notifies after unlocking.
    return std::shared_ptr<void>(nullptr, [this](void*) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        --answering;
      }
      changed.notify_all();
    });
  }

  // The query is everything after the first '?' of the target; the stored copy is returned so a
  // POST handler sees the same record.
  HttpRequestRecord Record(const httplib::Request& req) {
    HttpRequestRecord record;
    record.method = req.method;
    record.path = req.path;
    size_t question = req.target.find('?');
    if (question != std::string::npos) record.query = req.target.substr(question + 1);
    record.body = req.body;
    for (const auto& header : req.headers) record.headers.emplace_back(header.first, header.second);
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(record);
    }
    changed.notify_all();
    return record;
  }

  // Sleeps up to ms (0: until the server stops); false when the server is stopping.
  bool Pause(uint32_t ms) {
    // Only stopping ends the wait early; otherwise the timed wait runs its whole length.
    std::unique_lock<std::mutex> lock(mutex);
    if (ms == 0) {
      changed.wait(lock, [this] { return stopping; });
    } else {
      changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }
    return !stopping;
  }

  bool Stopping() const {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }

  // The body of a path: an in-memory file or a file of the served folder.
  std::shared_ptr<const std::string> FindBody(const std::string& path) {
    // Folder files are read again for every answer, so changes on disk show at once; the path is
    // appended to the folder as is.
    std::string base;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = files.find(path);
      if (it != files.end()) return it->second;
      base = folder;
    }
    // Any path holding ".." is refused, as is every path when no folder is served.
    if (base.empty() || path.find("..") != std::string::npos) return nullptr;
    std::ifstream in(base + path, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
  }

  // Writes the body through the sink as the behaviour says; false ends the connection.
  bool SendBody(const std::string& path, const std::string& body, const HttpPathBehaviour& how,
                httplib::DataSink& sink) {
    int64_t size = static_cast<int64_t>(body.size());
    // Clamps the cut to the body: 10 bytes with cutAfter 4 sends 4 bytes and then reports failure.
    int64_t end = how.cutAfter >= 0 ? std::min(how.cutAfter, size) : size;
    // Unpaced bodies go in 64 KiB pieces.
    int64_t piece = how.bytesPerSecond > 0 ? std::max<int64_t>(1, how.bytesPerSecond / 20) : 64 * 1024;
    bool stalled = false;
    int64_t sent = 0;
    while (sent < end) {
      // The stall happens once, when the bytes sent reach stallAfter.
      if (!stalled && how.stallAfter >= 0 && sent >= how.stallAfter) {
        stalled = true;
        if (!Pause(how.stallMs)) return false;
      }
      int64_t limit = end;
      // Shortens the piece so the stall falls exactly at stallAfter: with stallAfter 100 and 64
      // KiB pieces, the first write is 100 bytes.
      if (!stalled && how.stallAfter >= 0 && how.stallAfter > sent) limit = std::min(limit, how.stallAfter);
      int64_t count = std::min(piece, limit - sent);
      // Stopping is checked before each write, so Stop never waits for a slow or paced body to
      // finish.
      if (Stopping() || !sink.write(body.data() + sent, static_cast<size_t>(count))) return false;
      sent += count;
      {
        std::lock_guard<std::mutex> lock(mutex);
        bodyBytesSent[path] += count;
      }
      changed.notify_all();
      if (how.bytesPerSecond > 0 && sent < end && !Pause(50)) return false;
    }
    // A stallAfter at or past the end, such as the body size, stalls after the last byte but
    // before the response completes.
    if (!stalled && how.stallAfter >= 0 && how.stallAfter >= end && !Pause(how.stallMs)) return false;
    // A cut returns false so the connection drops instead of completing; a cutAfter at or above
    // the size counts as a whole body.
    return how.cutAfter < 0 || how.cutAfter >= size;
  }

  void AnswerGet(const httplib::Request& req, httplib::Response& res) {
    // The token comes first so that even an early error answer is counted; it drops at return
    // unless a body provider captured a copy.
    std::shared_ptr<void> answer = AnswerToken();
    Record(req);
    HttpPathBehaviour how;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = behaviours.find(req.path);
      if (it != behaviours.end()) {
        how = it->second;
        // A status limited to a number of answers serves the file afterwards.
        if (it->second.statusTimes > 0 && --it->second.statusTimes == 0) it->second.status = 0;
      }
    }
    if (!how.redirectTo.empty()) {
      res.set_redirect(how.redirectTo, 302);
      return;
    }
    if (how.status != 0) {
      res.status = how.status;
      res.set_content(how.errorBody, "text/html");
      return;
    }
    std::shared_ptr<const std::string> body = FindBody(req.path);
    if (!body) {
      res.status = 404;
      res.set_content("not found", "text/html");
      return;
    }
    // Ranges are answered here, not by the library, so that a path can refuse them.
    const std::string rangeHeader = req.get_header_value("Range");
    // Clearing the parsed ranges keeps httplib from slicing the body again; the request is const
    // in the handler signature, hence the cast.
    const_cast<httplib::Request&>(req).ranges.clear();
    // The validators are fetched before the noValidator check because If-Range is compared against
    // them below.
    std::pair<std::string, std::string> validator = ValidatorOf(req.path, *body);
    if (!how.noValidator) {
      if (!how.noETag) res.set_header("ETag", validator.first);
      res.set_header("Last-Modified", validator.second);
    }
    res.status = 200;
    int64_t size = static_cast<int64_t>(body->size());
    int64_t first = -1, last = -1;
    if (!how.noRanges) {
      res.set_header("Accept-Ranges", "bytes");
      const std::string ifRange = req.get_header_value("If-Range");
      // If-Range must equal the ETag, unless ETags are off, or the Last-Modified; with noValidator
      // any If-Range fails and the whole body is sent as 200.
      const bool sameFile =
          ifRange.empty() ||
          (!how.noValidator && ((!how.noETag && ifRange == validator.first) || ifRange == validator.second));
      long long a = -1, b = -1;
      // Only the first range's start and end are read; a suffix range such as bytes=-500 puts -500
      // in a and falls back to the whole body.
      int fields = std::sscanf(rangeHeader.c_str(), "bytes=%lld-%lld", &a, &b);
      if (sameFile && fields >= 1 && a >= 0) {
        if (a >= size) {
          res.status = 416;
          res.set_header("Content-Range", "bytes */" + std::to_string(size));
          res.set_content("", "text/html");
          return;
        }
        first = a;
        // With size 1000, bytes=900-2000 and bytes=900- both give 900-999, and an end below the
        // start also runs to the end.
        last = fields == 2 && b >= a ? std::min<int64_t>(b, size - 1) : size - 1;
      }
    }
    if (first >= 0) {
      res.status = 206;
      res.set_header("Content-Range",
                     "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
      auto part = std::make_shared<std::string>(
          body->substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
      if (how.corruptRanges) {
        // corruptRanges flips every bit of partial answers only; full answers stay intact.
        for (char& c : *part) c = static_cast<char>(~c);
      }
      body = part;
    }
    const char* type = "application/octet-stream";  // never compressed
    const std::string path = req.path;
    // Without a length httplib streams the provider; a call with offset above 0 means the body was
    // already sent, so it is refused.
    if (how.omitLength) {
      res.set_content_provider(type, [this, path, body, how, answer](size_t offset, httplib::DataSink& sink) {
        if (offset > 0 || !SendBody(path, *body, how, sink)) return false;
        sink.done();
        return true;
      });
      return;
    }
    // An announced length above the body makes httplib call the provider again at a later offset;
    // that call fails and the connection ends short.
    int64_t announced = how.announcedLength >= 0 ? how.announcedLength : static_cast<int64_t>(body->size());
    if (announced == 0) {
      res.set_content("", type);
      return;
    }
    res.set_content_provider(static_cast<size_t>(announced), type,
                             [this, path, body, how, answer](size_t offset, size_t, httplib::DataSink& sink) {
                               // A second call means the announced length exceeds the body.
                               return offset == 0 && SendBody(path, *body, how, sink);
                             });
  }

  // ETag and Last-Modified of a file: they change whenever its content is set again.
  std::pair<std::string, std::string> ValidatorOf(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = validators.find(path);
    if (it != validators.end()) return it->second;
    // A file of the served folder, which may change between answers: from its content.
    char tag[64];
    // Folder files get an ETag from the content's hash and size in hex, while their Last-Modified
    // is fixed, so only the ETag follows changes.
    std::snprintf(tag, sizeof tag, "\"%zx-%zx\"", std::hash<std::string>()(body), body.size());
    return {tag, "Sat, 12 Dec 2026 10:00:00 GMT"};
  }

  void AnswerPost(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<void> answer = AnswerToken();
    HttpRequestRecord record = Record(req);
    std::function<HttpReply(const HttpRequestRecord&)> handler;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = postHandlers.find(req.path);
      if (it != postHandlers.end()) handler = it->second;
    }
    if (!handler) {
      res.status = 404;
      res.set_content("not found", "text/html");
      return;
    }
    // The handler runs outside the lock, so it may call the server's setters without deadlocking.
    HttpReply reply = handler(record);
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
  }
};

HttpTestServer::HttpTestServer() : m_state(std::make_unique<State>()) {
  State* s = m_state.get();
  // Idle keep-alive connections close after one second.
  s->server.set_keep_alive_timeout(1);
  s->server.Get(".*", [s](const httplib::Request& req, httplib::Response& res) { s->AnswerGet(req, res); });
  s->server.Post(".*", [s](const httplib::Request& req, httplib::Response& res) { s->AnswerPost(req, res); });
  // Binding picks a free loopback port; on failure no listener starts, and ok() is false.
  s->port = s->server.bind_to_any_port("127.0.0.1");
  if (s->port <= 0) return;
  s->listener = std::thread([s] { s->server.listen_after_bind(); });
  // Waits at most 500 × 2 ms, about one second, for the listener to run.
  for (int i = 0; i < 500 && !s->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

HttpTestServer::~HttpTestServer() {
  Stop();
}

void HttpTestServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // stopping is set and notified first so that paused and paced bodies return false before the
    // server is stopped.
    m_state->stopping = true;
  }
  m_state->changed.notify_all();
  if (m_state->listener.joinable()) {
    // stop() only acts once the listener runs; the constructor normally waited for that.
    for (int i = 0; i < 1000 && !m_state->server.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_state->server.stop();
    // Once joined the thread is no longer joinable, so the destructor's Stop after an explicit
    // Stop only sets the flag again.
    m_state->listener.join();
  }
}

bool HttpTestServer::ok() const {
  // Needs both a bound port and a running listener.
  return m_state->port > 0 && m_state->server.is_running();
}
int HttpTestServer::port() const {
  return m_state->port;
}
std::string HttpTestServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(m_state->port);
}
std::string HttpTestServer::Url(const std::string& path) const {
  return BaseUrl() + path;
}

void HttpTestServer::ServeFolder(const std::string& osPath) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->folder = osPath;
}

void HttpTestServer::SetFile(const std::string& path, std::string bytes) {
  char tag[64];
  // Equal content gives an equal ETag, but the Last-Modified below still moves on.
  std::snprintf(tag, sizeof tag, "\"%zx-%zx\"", std::hash<std::string>()(bytes), bytes.size());
  std::lock_guard<std::mutex> lock(m_state->mutex);
  // Every new content gets a later date, as a file written again would.
  char date[64];
  // version 1 gives 10:00:01 and 61 gives 10:01:01; the hour runs 10 to 19 and wraps at 36000, so
  // dates grow for the first 35999 calls.
  int version = ++m_state->fileVersions;
  std::snprintf(date, sizeof date, "Sat, 12 Dec 2026 %02d:%02d:%02d GMT", 10 + version / 3600 % 10, version / 60 % 60,
                version % 60);
  m_state->validators[path] = {tag, date};
  m_state->files[path] = std::make_shared<const std::string>(std::move(bytes));
}

// The validators stay; the path falls back to the served folder, else 404.
void HttpTestServer::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->files.erase(path);
}

void HttpTestServer::SetBehaviour(const std::string& path, const HttpPathBehaviour& behaviour) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->behaviours[path] = behaviour;
}

void HttpTestServer::ClearBehaviour(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->behaviours.erase(path);
}

void HttpTestServer::SetPostReply(const std::string& path, const HttpReply& reply) {
  // The reply is copied into a handler that returns it for every request to the path.
  SetPostHandler(path, [reply](const HttpRequestRecord&) { return reply; });
}

void HttpTestServer::SetPostHandler(const std::string& path,
                                    std::function<HttpReply(const HttpRequestRecord&)> handler) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->postHandlers[path] = std::move(handler);
}

int64_t HttpTestServer::BodyBytesSent(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  auto it = m_state->bodyBytesSent.find(path);
  return it == m_state->bodyBytesSent.end() ? 0 : it->second;
}

bool HttpTestServer::WaitForBodyBytes(const std::string& path, int64_t bytes, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_state->mutex);
  // wait_for returns the predicate's value, so a count reached as the time runs out still gives
  // true.
  return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    auto it = m_state->bodyBytesSent.find(path);
    return it != m_state->bodyBytesSent.end() && it->second >= bytes;
  });
}

std::vector<HttpRequestRecord> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->requests;
}

std::vector<HttpRequestRecord> HttpTestServer::RequestsFor(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  std::vector<HttpRequestRecord> matching;
  for (const auto& request : m_state->requests) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

// Leaves bodyBytesSent and the answers in progress untouched.
void HttpTestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->requests.clear();
}

bool HttpTestServer::WaitForRequests(size_t count, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_state->mutex);
  return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return m_state->requests.size() >= count; });
}

bool HttpTestServer::WaitForAnswersInProgress(size_t count, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_state->mutex);
  // Count 0 waits until every response is done, broken ones included once their providers are
  // released.
  return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return m_state->answering <= count; });
}

}  // namespace qmtest
