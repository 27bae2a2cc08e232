// How the procedures fetch a file from the update server, decided in one place.
//
// Two levels of retry, both immediate:
// - a transfer: the manager's DownloadFile asks one URL up to six times, in two passes of three,
//   the run-log label ("Curl"/"Ant") flipping after each pass;
// - a file: FetchFile asks the procedure's bases in order, each with one DownloadFile, until one
//   delivers. A file that carries a published MD5 gets up to three such rounds over the bases,
//   until a download matches it.
// So a file costs at most 3 rounds x 3 bases x 6 transfers. Which run-log line each failure
// writes, and with which line number, is the caller's FetchLabels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ProcedureHost;
class SignedReleaseCheck;

// One DownloadFile call: passes of transfers, the log label flipping after each pass.
constexpr int kTransferPasses = 2;
constexpr int kTransfersPerPass = 3;
// Rounds over every base for a file checked by MD5; an unchecked file gets one round.
constexpr int kVerifiedFetchRounds = 3;

// The run-log lines of one fetch: the procedure's source name and, per kind of failure, the line
// number the line carries; 0 writes no line.
struct FetchLabels {
  explicit FetchLabels(const char* sourceName = "") : source(sourceName) {}
  const char* source;
  int firstBaseFailed = 0;  // "Analysis Error, DownloadFile error": the first base did not deliver
  int roundFailed = 0;      // "DownloadFile": no base delivered in one round
  int md5Mismatch = 0;      // "DownFile Md5 Warning": a download did not match its MD5
  int gaveUp = 0;           // "PRO_GAME_PATCH_DOWNLOAD_ERROR": no round brought a matching download
};

struct FetchRequest {
  // A file taken as it arrives.
  FetchRequest(std::vector<std::string> baseUrls, std::string path, FetchLabels logLabels = FetchLabels())
      : urls(std::move(baseUrls)), localPath(std::move(path)), labels(logLabels) {}
  // A file that must match its published MD5 text (compared exactly).
  FetchRequest(std::vector<std::string> baseUrls, std::string path, std::string md5Text, FetchLabels logLabels)
      : urls(std::move(baseUrls)), localPath(std::move(path)), md5(std::move(md5Text)), labels(logLabels) {}

  std::vector<std::string> urls;  // one per base, in the order they are asked
  std::string localPath;
  std::optional<std::string> md5;
  FetchLabels labels;
};

// True when the file is at the local path (matching its MD5 when one is given). Every transfer
// goes through host.DownloadFile with the procedure's id. With a signed-release check the file
// must also be the signed one (its size and SHA-256, which then stand in for the MD5 pass), and a
// download never writes more than the signed size.
bool FetchFile(ProcedureHost& host, int32_t id, const FetchRequest& request,
               SignedReleaseCheck* signedRelease = nullptr);

// True when the file exists and its MD5 text equals md5.
bool FileHasMd5(const std::string& path, const std::string& md5);
