// The HTTP downloader over libcurl. A download runs to completion on the thread that calls Run.
// The body is staged in "temp_d/~Rv.temp.<name>" (relative to the current directory, whose
// "temp_d" folder the caller creates), checked against the length the server announced and
// then moved (or, on another file system, copied) over the destination.
//
// Beyond a plain download (MultiSourceTransfer.h): a staging file that an interrupted transfer
// left with its resume record is continued with a range request when the server still has the
// same file; a big file is fetched over several connections, also from the other bases given
// with SetOtherBases, when SetSegmentOptions allows it.
//
// libcurl's global initialisation is held by the owner of the downloader (CurlGlobal.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "download/CAutoDownload.h"
#include "download/transfer/SegmentOptions.h"
#include "platform/random_access_file.h"

// When libcurl gives a transfer up: below lowSpeedLimit bytes per second for lowSpeedTime
// seconds (a stalled server), or after the time-outs in seconds, where 0 leaves libcurl's own.
struct CurlTransferLimits {
  long lowSpeedLimit = 1;
  long lowSpeedTime = 30;
  long connectTimeout = 0;
  long timeout = 0;
};

class CAutoDownload_Curl : public CAutoDownload {
 public:
  CAutoDownload_Curl();
  ~CAutoDownload_Curl() override;

  // For the transfers started afterwards.
  void SetTransferLimits(const CurlTransferLimits& limits) { m_limits = limits; }
  const CurlTransferLimits& TransferLimits() const { return m_limits; }
  // For the transfers started afterwards; the default is one connection.
  void SetSegmentOptions(const SegmentOptions& options) { m_segments = options; }
  // URLs of the same file on other bases, for the ranges of the next transfer; Reset forgets them.
  void SetOtherBases(std::vector<std::string> urls) { m_otherBases = std::move(urls); }

  int GetKind() override { return DOWNLOAD_KIND_CURL; }
  uint32_t GetState() override;
  bool GetProgress(int64_t* total, int64_t* received) override;
  int32_t GetSpeed(uint32_t reserved1, uint32_t reserved2) override;
  bool Start(const char* url, const char* localPath, platform::WindowHandle notifyWindow, uint32_t messageId) override;
  void Reset() override;
  void Run() override;
  void Stop() override;
  bool Wait(bool /*block*/) override { return true; }  // Run returns only when the transfer is over

  // "temp_d/~Rv.temp." and the destination's file name without its folder and last extension.
  static std::string TempFileNameFor(const std::string& localPath);

 private:
  int OnProgress(int64_t total, int64_t received);
  void TakeSample(int64_t total, int64_t received);
  // Closes the temporary file (also one a Start left behind).
  void CloseTransfer();
  // Moves the checked temporary file over the destination; false (with the error) when it
  // cannot be placed. The temporary file is gone either way.
  bool PlaceTempFile(int* error);
  void EndRun(uint32_t finalState);

  CurlTransferLimits m_limits;
  SegmentOptions m_segments;
  std::vector<std::string> m_otherBases;
  std::string m_strTempFile;
  platform::RandomAccessFile m_tempFile;
  std::atomic<bool> m_bInRun{false};

  // Progress sample: read by the notified window while the transfer thread writes it.
  std::atomic<int64_t> m_nTotal{0};
  std::atomic<int64_t> m_nReceived{0};
  std::atomic<uint32_t> m_dwSampleTime{0};  // tick count; 0 = no sample yet
  std::atomic<int32_t> m_nSpeed{0};
  // When the window was last told about progress (transfer thread only).
  bool m_bNotified = false;
  uint32_t m_dwNotifyTime = 0;
};
