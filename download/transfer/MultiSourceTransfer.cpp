#include "download/transfer/MultiSourceTransfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "common/base/LaunchLog.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr int64_t kOpenEnd = std::numeric_limits<int64_t>::max();
// Below this size a kill loses little: no resume record is kept.
constexpr int64_t kResumeMinimumBytes = 1024 * 1024;
// A range is split only when both halves get at least this much.
constexpr int64_t kMinimumSplit = 256 * 1024;
constexpr int64_t kSplitAlignment = 64 * 1024;
// How often the resume record follows the progress.
constexpr uint32_t kRecordIntervalMs = 100;
// A connection of a split file that has received nothing for this long gives its range to
// another connection.
constexpr uint32_t kStallMs = 5000;
constexpr int kPollMs = 100;
// libcurl hands the body over in pieces of at most 16 KiB; they are gathered per connection
// and written in one call per this many bytes.
constexpr size_t kWriteChunk = 512 * 1024;
// A range whose connection will finish it sooner than this is not split: a new connection would
// mostly fetch bytes that connection has already received by then.
constexpr int64_t kSplitWorthMs = 500;
// A connection's speed is known after this long.
constexpr uint32_t kSpeedKnownMs = 200;
// A base whose connections failed this often serves no more ranges of the transfer.
constexpr int kSourceFailures = 2;

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

struct MultiSourceTransfer::Piece {
  int64_t begin = 0;
  int64_t next = 0;  // [begin, next) is written
  int64_t end = 0;
  int connection = -1;     // the connection that fetches it, -1 none
  bool tentative = false;  // split off, its connection's answer not checked yet
  int splitFrom = -1;      // for a tentative piece: the piece it comes from
  int pendingSplit = -1;   // a tentative piece split off this one
  bool removed = false;
  int64_t Missing() const { return end - next; }
};

struct MultiSourceTransfer::Source {
  std::string url;
  bool usable = true;
  int failures = 0;
  int active = 0;
};

struct MultiSourceTransfer::Connection {
  MultiSourceTransfer* owner = nullptr;
  int id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  int source = 0;
  int piece = -1;
  bool first = false;
  int64_t requestFrom = -1;  // the first byte asked for; -1: the whole file
  int64_t streamPos = 0;     // the file offset of the next body byte
  bool checked = false;      // the answer has been looked at
  bool accepted = false;
  bool cut = false;  // ended on purpose: its piece is complete or taken over
  uint32_t lastDataTick = 0;
  uint32_t acceptedTick = 0;
  int64_t bytesWritten = 0;  // body bytes taken for its piece
  // The answer's headers (of the last answer, after redirections).
  long status = 0;
  int64_t contentLength = -1;
  int64_t rangeStart = -1, rangeEnd = -1, rangeTotal = -1;
  std::string etag, lastModified;
  // Body bytes received but not yet written: they belong at bufferOffset.
  std::vector<char> buffer;
  int64_t bufferOffset = 0;

  ~Connection() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

MultiSourceTransfer::MultiSourceTransfer(std::vector<std::string> urls, platform::RandomAccessFile* file,
                                         std::string recordPath, SegmentOptions segments, TransferLimits limits)
    : m_urls(std::move(urls)),
      m_file(file),
      m_recordPath(std::move(recordPath)),
      m_segments(segments),
      m_limits(limits) {
  for (const std::string& url : m_urls) {
    Source source;
    source.url = url;
    m_sources.push_back(source);
  }
}

MultiSourceTransfer::~MultiSourceTransfer() {
  for (auto& connection : m_connections) {
    if (connection && m_multi) curl_multi_remove_handle(static_cast<CURLM*>(m_multi), connection->easy);
  }
  m_connections.clear();
  if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

size_t MultiSourceTransfer::OnHeader(char* data, size_t size, size_t count, void* userData) {
  auto* connection = static_cast<Connection*>(userData);
  const size_t length = size * count;
  std::string line = Trim(std::string(data, length));
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A new answer (after a redirection or a 100 Continue): forget the previous one's headers.
    connection->status = 0;
    connection->contentLength = -1;
    connection->rangeStart = connection->rangeEnd = connection->rangeTotal = -1;
    connection->etag.clear();
    connection->lastModified.clear();
    size_t space = line.find(' ');
    if (space != std::string::npos) connection->status = std::atol(line.c_str() + space + 1);
    return length;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return length;
  std::string name = line.substr(0, colon);
  std::string value = Trim(line.substr(colon + 1));
  if (strcasecmp(name.c_str(), "content-length") == 0) {
    std::sscanf(value.c_str(), "%" SCNd64, &connection->contentLength);
  } else if (strcasecmp(name.c_str(), "content-range") == 0) {
    int64_t start = -1, end = -1, total = -1;
    if (std::sscanf(value.c_str(), "bytes %" SCNd64 "-%" SCNd64 "/%" SCNd64, &start, &end, &total) == 3) {
      connection->rangeStart = start;
      connection->rangeEnd = end;
      connection->rangeTotal = total;
    }
  } else if (strcasecmp(name.c_str(), "etag") == 0) {
    connection->etag = value;
  } else if (strcasecmp(name.c_str(), "last-modified") == 0) {
    connection->lastModified = value;
  }
  return length;
}

size_t MultiSourceTransfer::OnBody(char* data, size_t size, size_t count, void* userData) {
  auto* connection = static_cast<Connection*>(userData);
  return connection->owner->Receive(*connection, data, size * count);
}

size_t MultiSourceTransfer::Receive(Connection& connection, const char* data, size_t size) {
  if (!connection.checked) {
    connection.checked = true;
    connection.accepted = Accept(connection);
    if (!connection.accepted) return 0;
    connection.acceptedTick = platform::TickCount();
  }
  if (connection.piece < 0 || connection.cut) {
    connection.cut = true;
    return 0;
  }
  connection.lastDataTick = platform::TickCount();
  Piece& piece = m_pieces[connection.piece];
  const int64_t chunkBegin = connection.streamPos;
  const int64_t chunkEnd = chunkBegin + static_cast<int64_t>(size);
  if (TooLong(chunkEnd)) return 0;  // an answer without a length that runs on
  connection.streamPos = chunkEnd;
  // Bytes before the piece's next byte were written already (by the connection it was split
  // from); bytes past its end belong to another piece.
  const int64_t from = std::max(chunkBegin, piece.next);
  const int64_t to = std::min(chunkEnd, piece.end);
  if (from > piece.next) return 0;  // a gap: cannot happen with answers that passed Accept
  if (to > from) {
    if (!connection.buffer.empty() &&
        connection.bufferOffset + static_cast<int64_t>(connection.buffer.size()) != from && !Flush(connection)) {
      return 0;
    }
    if (connection.buffer.empty()) {
      connection.buffer.reserve(kWriteChunk);
      connection.bufferOffset = from;
    }
    const char* bytes = data + (from - chunkBegin);
    connection.buffer.insert(connection.buffer.end(), bytes, bytes + (to - from));
    if (connection.buffer.size() >= kWriteChunk && !Flush(connection)) return 0;
    piece.next = to;
    connection.bytesWritten += to - from;
    m_recordDirty = true;
  }
  if (piece.next >= piece.end) {
    // The piece is complete; an answer that goes on past it is ended here.
    int64_t answerEnd = connection.rangeEnd >= 0        ? connection.rangeEnd + 1
                        : connection.contentLength >= 0 ? connection.contentLength
                                                        : kOpenEnd;
    if (chunkEnd < answerEnd) {
      connection.cut = true;
      return 0;
    }
  }
  return size;
}

bool MultiSourceTransfer::Flush(Connection& connection) {
  if (connection.buffer.empty()) return true;
  if (!m_file->WriteAt(connection.buffer.data(), connection.buffer.size(), connection.bufferOffset)) {
    m_writeFailed = true;
    return false;
  }
  connection.bufferOffset += static_cast<int64_t>(connection.buffer.size());
  connection.buffer.clear();
  return true;
}

bool MultiSourceTransfer::SameFile(const Connection& connection) const {
  if (!m_record.etag.empty() && !connection.etag.empty()) return m_record.etag == connection.etag;
  if (!m_record.lastModified.empty() && !connection.lastModified.empty()) {
    return m_record.lastModified == connection.lastModified;
  }
  return false;
}

bool MultiSourceTransfer::Accept(Connection& connection) {
  // A file announced longer than it may be is refused before any byte of it is written.
  const int64_t whole = connection.status == 206 ? connection.rangeTotal : connection.contentLength;
  if ((connection.status == 200 || connection.status == 206) && TooLong(whole)) return false;
  return connection.first ? AcceptFirst(connection) : AcceptRange(connection);
}

bool MultiSourceTransfer::TooLong(int64_t end) {
  if (m_limits.maxBytes < 0 || end <= m_limits.maxBytes) return false;
  if (!m_tooLong)
    WriteLaunchLog("DownFile Error body longer than %" PRId64 " bytes: %s", m_limits.maxBytes, m_urls[0].c_str());
  m_tooLong = true;
  return true;
}

void MultiSourceTransfer::BeginWhole(Connection& connection, int64_t length) {
  m_pieces.clear();
  Piece piece;
  piece.end = length >= 0 ? length : kOpenEnd;
  piece.connection = connection.id;
  m_pieces.push_back(piece);
  connection.piece = 0;
  connection.streamPos = 0;
  m_record = ResumeRecord();
  m_record.size = length;
  m_record.etag = connection.etag;
  m_record.lastModified = connection.lastModified;
  const bool validated = length > 0 && m_record.HasValidator();
  m_resumable = validated && length >= kResumeMinimumBytes;
  m_splitting = validated && m_segments.connections > 1 && length >= m_segments.threshold;
  if (m_resumable) SaveRecord();
}

bool MultiSourceTransfer::AcceptFirst(Connection& connection) {
  m_firstCode = connection.status;
  if (!m_resuming) {
    if (connection.status == 200) {
      BeginWhole(connection, connection.contentLength);
    } else {
      m_errorBody = true;  // kept in the staging file, as the failed download leaves it
      m_pieces[0].connection = connection.id;
    }
    return true;
  }
  if (connection.status == 206 && connection.rangeStart == connection.requestFrom &&
      connection.rangeTotal == m_record.size && SameFile(connection)) {
    m_keptBytes = m_record.size - Remaining();
    m_splitting = m_segments.connections > 1 && m_record.size >= m_segments.threshold;
    return true;
  }
  if (connection.status == 200) {
    // The file changed (If-Range did not match) or ranges are not served: it comes whole.
    WriteLaunchLog("download %s: the server sends the whole file (changed, or no ranges)", m_recordPath.c_str());
    m_resuming = false;
    if (!m_file->Truncate(0)) {
      m_writeFailed = true;
      return false;
    }
    BeginWhole(connection, connection.contentLength);
    return true;
  }
  if (connection.status == 206 || connection.status == 416) {
    // Not the bytes asked for: the next transfer starts from the first byte.
    m_resumable = false;
    ResumeRecord::Remove(m_recordPath);
    m_file->Truncate(0);
  }
  return false;
}

bool MultiSourceTransfer::AcceptRange(Connection& connection) {
  Source& source = m_sources[connection.source];
  if (connection.status != 206 || connection.rangeStart != connection.requestFrom ||
      connection.rangeTotal != m_record.size || !SameFile(connection)) {
    if (source.usable) {
      ++m_counters.basesDropped;
      WriteLaunchLog("download range refused by %s: status %ld, range %" PRId64 "/%" PRId64 " for %" PRId64 "/%" PRId64,
                     source.url.c_str(), connection.status, connection.rangeStart, connection.rangeTotal,
                     connection.requestFrom, m_record.size);
    }
    source.usable = false;  // another file, or no ranges: this base serves no more of them
    return false;
  }
  Piece& piece = m_pieces[connection.piece];
  if (piece.tentative) {
    // The piece it came from now ends where this one begins, or where it has got to.
    Piece& from = m_pieces[piece.splitFrom];
    from.pendingSplit = -1;
    piece.tentative = false;
    if (from.next > piece.begin) {
      piece.begin = piece.next = std::min(from.next, piece.end);
      from.end = piece.begin;
    } else {
      from.end = piece.begin;
    }
  }
  return true;
}

bool MultiSourceTransfer::LoadRecord() {
  if (!m_record.Load(m_recordPath)) return false;
  const bool weakTag = m_record.etag.compare(0, 2, "W/") == 0;
  if (weakTag) m_record.etag.clear();
  if (!m_record.HasValidator()) return false;
  // Every byte the record counts as present must be in the file.
  const int64_t fileSize = m_file->Size();
  int64_t presentFrom = 0;
  for (const ResumeRecord::Range& range : m_record.missing) {
    if (range.begin > presentFrom && range.begin > fileSize) return false;
    presentFrom = range.end;
  }
  if (presentFrom < m_record.size && m_record.size > fileSize) return false;
  m_pieces.clear();
  for (const ResumeRecord::Range& range : m_record.missing) {
    Piece piece;
    piece.begin = range.begin;
    piece.next = std::max(range.begin, std::min(range.next, fileSize));
    piece.end = range.end;
    if (piece.Missing() > 0) m_pieces.push_back(piece);
  }
  return !m_pieces.empty();
}

void MultiSourceTransfer::StartFresh() {
  m_resuming = false;
  m_file->Truncate(0);
  m_pieces.assign(1, Piece());
  m_pieces[0].end = kOpenEnd;
  StartConnection(0, 0, true, -1, -1);
}

bool MultiSourceTransfer::StartConnection(int pieceIndex, int sourceIndex, bool first, int64_t from, int64_t to) {
  auto connection = std::make_unique<Connection>();
  connection->owner = this;
  connection->id = static_cast<int>(m_connections.size());
  connection->source = sourceIndex;
  connection->piece = pieceIndex;
  connection->first = first;
  connection->requestFrom = from;
  connection->streamPos = from >= 0 ? from : 0;
  connection->lastDataTick = platform::TickCount();
  CURL* easy = curl_easy_init();
  if (!easy) return false;
  connection->easy = easy;
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, m_sources[sourceIndex].url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &MultiSourceTransfer::OnBody) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, connection.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &MultiSourceTransfer::OnHeader) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, connection.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, m_limits.receiveBuffer) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedTime) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedLimit) == CURLE_OK;
  if (m_limits.connectTimeout > 0) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, m_limits.connectTimeout) == CURLE_OK;
  }
  if (m_limits.timeout > 0) ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT, m_limits.timeout) == CURLE_OK;
  std::string range;
  if (from >= 0) {
    range = std::to_string(from) + "-" + (to >= 0 ? std::to_string(to) : "");
    ok = ok && curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()) == CURLE_OK;
  }
  if (first && m_resuming) {
    // The server sends the rest only while the file is the one the record describes.
    const std::string& validator = !m_record.etag.empty() ? m_record.etag : m_record.lastModified;
    connection->headers = curl_slist_append(nullptr, ("If-Range: " + validator).c_str());
    ok = ok && connection->headers && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, connection->headers) == CURLE_OK;
  }
  ok = ok && curl_easy_setopt(easy, CURLOPT_PRIVATE, connection.get()) == CURLE_OK;
  ok = ok && curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) == CURLM_OK;
  if (!ok) return false;
  m_pieces[pieceIndex].connection = connection->id;
  ++m_sources[sourceIndex].active;
  ++m_counters.connectionsStarted;
  m_connections.push_back(std::move(connection));
  return true;
}

int MultiSourceTransfer::ChooseSource() const {
  int best = -1;
  for (size_t i = 0; i < m_sources.size(); ++i) {
    if (!m_sources[i].usable) continue;
    if (best < 0 || m_sources[i].active < m_sources[best].active) best = static_cast<int>(i);
  }
  return best;
}

void MultiSourceTransfer::AddConnections() {
  const int maxActive = m_splitting ? m_segments.connections : 1;
  // Enough to replace every connection a few times over; a transfer that needs more has failed.
  const int budget = 4 * SegmentOptions::kMaxConnections + static_cast<int>(m_pieces.size());
  int active = 0;
  for (const auto& connection : m_connections) active += connection ? 1 : 0;
  while (active < maxActive && m_counters.connectionsStarted < budget) {
    const int source = ChooseSource();
    if (source < 0) return;
    int chosen = -1;
    for (size_t i = 0; i < m_pieces.size() && chosen < 0; ++i) {
      const Piece& piece = m_pieces[i];
      if (!piece.removed && !piece.tentative && piece.connection < 0 && piece.end != kOpenEnd && piece.Missing() > 0) {
        chosen = static_cast<int>(i);
      }
    }
    if (chosen >= 0) {
      const Piece& piece = m_pieces[chosen];
      if (!StartConnection(chosen, source, false, piece.next, piece.end - 1)) return;
      ++active;
      continue;
    }
    if (!m_splitting) return;
    int largest = -1;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
      const Piece& piece = m_pieces[i];
      if (piece.removed || piece.tentative || piece.connection < 0 || piece.pendingSplit >= 0 ||
          piece.end == kOpenEnd || !WorthSplitting(piece)) {
        continue;
      }
      if (largest < 0 || piece.Missing() > m_pieces[largest].Missing()) largest = static_cast<int>(i);
    }
    if (largest < 0 || m_pieces[largest].Missing() < 2 * kMinimumSplit) return;
    Piece split;
    {
      const Piece& from = m_pieces[largest];
      int64_t middle = from.next + from.Missing() / 2;
      middle -= middle % kSplitAlignment;
      split.begin = split.next = std::max(middle, from.next + kMinimumSplit);
      split.end = from.end;
    }
    split.tentative = true;
    split.splitFrom = largest;
    m_pieces.push_back(split);
    const int index = static_cast<int>(m_pieces.size()) - 1;
    m_pieces[largest].pendingSplit = index;
    if (!StartConnection(index, source, false, split.begin, split.end - 1)) {
      m_pieces[index].removed = true;
      m_pieces[largest].pendingSplit = -1;
      return;
    }
    ++active;
  }
}

bool MultiSourceTransfer::WorthSplitting(const Piece& piece) const {
  const Connection* owner = m_connections[piece.connection].get();
  if (!owner || !owner->accepted) return true;
  const uint32_t elapsed = platform::TickCount() - owner->acceptedTick;
  if (elapsed < kSpeedKnownMs) return true;  // a new connection: its speed is not known yet
  // Missing bytes at the owner's speed so far, in milliseconds, against the threshold.
  return piece.Missing() * elapsed > kSplitWorthMs * std::max<int64_t>(owner->bytesWritten, 1);
}

void MultiSourceTransfer::DropConnection(Connection& connection) {
  Flush(connection);
  curl_multi_remove_handle(static_cast<CURLM*>(m_multi), connection.easy);
  m_connections[connection.id].reset();
}

void MultiSourceTransfer::Finish(Connection& connection, int curlCode) {
  Flush(connection);
  Source& source = m_sources[connection.source];
  --source.active;
  if (curlCode == CURLE_OK && !connection.checked) {
    connection.checked = true;  // an empty body: the answer is looked at now
    connection.accepted = Accept(connection);
  }
  bool pieceComplete = false;
  if (connection.piece >= 0) {
    Piece& piece = m_pieces[connection.piece];
    if (piece.tentative) {
      piece.removed = true;
      m_pieces[piece.splitFrom].pendingSplit = -1;
    } else if (piece.connection == connection.id) {
      if (piece.end == kOpenEnd && curlCode == CURLE_OK && connection.accepted) piece.end = piece.next;
      piece.connection = -1;
      pieceComplete = piece.Missing() == 0;
    }
  }
  const bool ended = connection.accepted && (curlCode == CURLE_OK || connection.cut);
  if (connection.first && !connection.accepted) {
    m_firstFailed = true;
  } else if (!ended || (!pieceComplete && !connection.cut && !m_errorBody)) {
    // A connection lost, stalled or answered wrongly; its range waits for another one.
    ++m_counters.connectionsFailed;
    if (++source.failures >= kSourceFailures && source.usable) {
      source.usable = false;
      ++m_counters.basesDropped;
    }
    if (!m_splitting && connection.accepted) m_firstFailed = true;
  }
  DropConnection(connection);
}

int64_t MultiSourceTransfer::Remaining() const {
  int64_t remaining = 0;
  for (const Piece& piece : m_pieces) {
    if (piece.removed || piece.tentative) continue;
    if (piece.end == kOpenEnd) return kOpenEnd;
    remaining += piece.Missing();
  }
  return remaining;
}

void MultiSourceTransfer::SaveRecord() {
  // The record claims only bytes that are in the file.
  for (auto& connection : m_connections) {
    if (connection && !Flush(*connection)) return;
  }
  ResumeRecord record = m_record;
  record.missing.clear();
  std::vector<Piece> pieces;
  for (const Piece& piece : m_pieces) {
    if (!piece.removed && !piece.tentative && piece.Missing() > 0 && piece.end != kOpenEnd) pieces.push_back(piece);
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
  for (const Piece& piece : pieces) record.missing.push_back({piece.begin, piece.next, piece.end});
  if (record.missing.empty()) return;
  record.Save(m_recordPath);
  m_recordDirty = false;
  m_lastRecordTick = platform::TickCount();
}

void MultiSourceTransfer::UpdateRecord() {
  if (m_resumable && m_recordDirty && platform::TickCount() - m_lastRecordTick >= kRecordIntervalMs) SaveRecord();
}

TransferOutcome MultiSourceTransfer::Run(const ProgressFunction& progress) {
  TransferOutcome outcome;
  m_multi = curl_multi_init();
  if (!m_multi || m_urls.empty()) return outcome;
  CURLM* multi = static_cast<CURLM*>(m_multi);

  if (LoadRecord()) {
    m_resuming = true;
    m_resumable = true;
    const Piece& piece = m_pieces.front();
    if (!StartConnection(0, 0, true, piece.next, piece.end - 1)) return outcome;
  } else {
    if (platform::PathExists(m_recordPath)) {
      WriteLaunchLog("download record %s does not match its staging file: starting from the first byte",
                     m_recordPath.c_str());
    }
    ResumeRecord::Remove(m_recordPath);
    m_record = ResumeRecord();
    StartFresh();
    if (m_connections.empty()) return outcome;
  }

  bool stopped = false;
  uint32_t lastStallCheck = platform::TickCount();
  for (;;) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Connection* connection = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&connection));
      if (connection) Finish(*connection, message->data.result);
    }
    if (m_writeFailed || m_firstFailed || m_tooLong) break;
    const uint32_t now = platform::TickCount();
    if (m_splitting && now - lastStallCheck >= 1000) {
      lastStallCheck = now;
      for (auto& connection : m_connections) {
        // Silent for too long: after its answer began, or (a range) while its answer is awaited.
        if (connection && (connection->accepted || !connection->first) && now - connection->lastDataTick > kStallMs) {
          Connection& stalled = *connection;
          Finish(stalled, CURLE_OPERATION_TIMEDOUT);
        }
      }
    }
    if (!m_errorBody) AddConnections();
    const int64_t total = m_record.size > 0 && !m_errorBody ? m_record.size : 0;
    const int64_t remaining = Remaining();
    if (!progress(total, total > 0 ? total - remaining : 0)) {
      stopped = true;
      break;
    }
    UpdateRecord();
    bool active = false;
    for (const auto& connection : m_connections) active = active || connection != nullptr;
    if (!active) break;
    curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
  }

  for (auto& connection : m_connections) {
    if (connection) DropConnection(*connection);
  }
  outcome.responseCode = m_firstCode;
  outcome.resumed = m_keptBytes > 0;
  outcome.keptBytes = m_keptBytes;
  outcome.announced = m_errorBody ? -1 : m_record.size;
  const bool complete = !m_writeFailed && !m_firstFailed && !m_tooLong && !stopped && (m_errorBody || Remaining() == 0);
  if (complete && !m_errorBody) ResumeRecord::Remove(m_recordPath);
  if (!complete && m_resumable) SaveRecord();
  outcome.kind = m_writeFailed ? TransferOutcome::kWriteFailed
                 : stopped     ? TransferOutcome::kStopped
                 : complete    ? TransferOutcome::kComplete
                               : TransferOutcome::kFailed;
  return outcome;
}
