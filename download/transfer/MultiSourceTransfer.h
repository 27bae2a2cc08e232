// One file over HTTP into a staging file written at offsets, on the calling thread with
// libcurl's multi interface: one thread drives every connection, each with a bounded receive
// buffer, so memory and handles stay bounded whatever the file's size.
//
// - The first request is the plain GET of a download (or, when a resume record of the staging
//   file is present, a range request for the first missing bytes with If-Range).
// - A file of at least the threshold whose server gave a length and a validator (ETag or
//   Last-Modified) is split: further connections ask ranges of the same file, from the first base
//   and from the other bases, and each range is written at its offset. A connection that starts
//   takes a missing range whole or half of the largest range still being fetched, so a slow or
//   failing connection hands its bytes to the others. A base whose answer is not a 206 of the
//   same size and validator serves no more ranges of this transfer.
// - Progress and the missing ranges are kept in a resume record beside the staging file while
//   the transfer runs and when it fails; a transfer that completes removes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/transfer/ResumeRecord.h"
#include "download/transfer/SegmentOptions.h"
#include "platform/random_access_file.h"

struct TransferLimits {
  long lowSpeedLimit = 1;   // bytes per second ...
  long lowSpeedTime = 30;   // ... below which a connection is given up after this many seconds
  long connectTimeout = 0;  // seconds, 0: libcurl's own
  long timeout = 0;
  long receiveBuffer = 512 * 1024;
  int64_t maxBytes = -1;  // the file may not be longer (a signed size); -1: no limit
};

struct TransferOutcome {
  enum Kind {
    kComplete,     // the exchange ended normally: the body (or the error body) is in the file
    kFailed,       // a connection error, a refused answer or an unfinished file
    kStopped,      // the progress function asked to stop
    kWriteFailed,  // the staging file could not be written
  };
  Kind kind = kFailed;
  long responseCode = 0;   // of the first base's answer to the first request; 0 without one
  int64_t announced = -1;  // the whole file's length as the server gave it; -1 unknown
  bool resumed = false;    // bytes of an earlier transfer were kept
  int64_t keptBytes = 0;   // how many
};

class MultiSourceTransfer {
 public:
  // total is 0 while unknown; answering false stops the transfer.
  using ProgressFunction = std::function<bool(int64_t total, int64_t received)>;

  // urls[0] is the first base; the others are asked only for ranges of a split file.
  MultiSourceTransfer(std::vector<std::string> urls, platform::RandomAccessFile* file, std::string recordPath,
                      SegmentOptions segments, TransferLimits limits);
  ~MultiSourceTransfer();
  MultiSourceTransfer(const MultiSourceTransfer&) = delete;
  MultiSourceTransfer& operator=(const MultiSourceTransfer&) = delete;

  TransferOutcome Run(const ProgressFunction& progress);

  // What the last Run did, for tests and the run log.
  struct Counters {
    int connectionsStarted = 0;
    int connectionsFailed = 0;
    int basesDropped = 0;
  };
  const Counters& counters() const { return m_counters; }

 private:
  struct Connection;
  struct Piece;
  struct Source;

  static size_t OnHeader(char* data, size_t size, size_t count, void* connection);
  static size_t OnBody(char* data, size_t size, size_t count, void* connection);
  size_t Receive(Connection& connection, const char* data, size_t size);
  // Writes the connection's gathered bytes; false (and the transfer fails) when they cannot be.
  bool Flush(Connection& connection);

  bool LoadRecord();
  void StartFresh();
  bool StartConnection(int piece, int source, bool first, int64_t from, int64_t to);
  // Whether the connection's answer may feed its piece; sets up the pieces on the first answer.
  bool Accept(Connection& connection);
  // True (logged once) when a file end passes maxBytes.
  bool TooLong(int64_t end);
  bool AcceptFirst(Connection& connection);
  bool AcceptRange(Connection& connection);
  void BeginWhole(Connection& connection, int64_t length);
  void Finish(Connection& connection, int curlCode);
  void DropConnection(Connection& connection);
  void AddConnections();
  // Whether a new connection for half of the piece would finish sooner than its own one.
  bool WorthSplitting(const Piece& piece) const;
  int ChooseSource() const;
  bool SameFile(const Connection& connection) const;
  int64_t Remaining() const;
  void SaveRecord();
  void UpdateRecord();

  std::vector<std::string> m_urls;
  platform::RandomAccessFile* m_file;
  std::string m_recordPath;
  SegmentOptions m_segments;
  TransferLimits m_limits;

  void* m_multi = nullptr;  // CURLM*
  std::vector<std::unique_ptr<Connection>> m_connections;
  std::vector<Piece> m_pieces;
  std::vector<Source> m_sources;
  ResumeRecord m_record;  // the file's size and validator once known; missing ranges on save
  bool m_resuming = false;
  bool m_resumable = false;  // a record is kept for this transfer
  bool m_splitting = false;  // further connections may take ranges
  bool m_errorBody = false;  // the first answer was an error page: its body goes to the file
  bool m_writeFailed = false;
  bool m_tooLong = false;  // an answer would pass maxBytes: the whole transfer fails
  bool m_firstFailed = false;
  long m_firstCode = 0;
  int64_t m_keptBytes = 0;  // present when a resumed answer was accepted
  uint32_t m_lastRecordTick = 0;
  bool m_recordDirty = false;
  Counters m_counters;
};
