// A 300 MB file from a local nginx that caps every connection at 20 MB/s (limit_rate 20m), as
// content delivery networks cap each connection: the launcher's downloader (staging, placing and
// the progress window included) against `curl -o` (one connection) and `aria2c -x16 -s16`, the
// best of three alternating runs, printed as "bench download_throttled_300m: ours S s, PEER S s,
// ratio R", one line per peer. Ours takes 16 connections ([download] connections=16, the most it
// allows), as many as aria2c is given; the launcher's default of 8 caps it at 160 MB/s here.
//
// Usage: bench_download_throttled [size in MB, default 300] [--connections N, default 16]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "download/CAutoDownload_Curl.h"
#include "download/curl_global/CurlGlobal.h"
#include "download/transfer/SegmentOptions.h"
#include "support/FreePort.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

double RunTool(const std::string& commandLine, const std::string& output, int64_t expected) {
  std::error_code ec;
  fs::remove(output, ec);
  ::sync();
  auto begin = std::chrono::steady_clock::now();
  bool ok = bench::Run(commandLine);
  double seconds = bench::SecondsSince(begin);
  if (!ok || bench::SizeOf(output) != expected) {
    std::fprintf(stderr, "failed: %s\n", commandLine.c_str());
    return -1;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t megabytes = 300;
  SegmentOptions segments =
      SegmentOptions::FromSettings(SegmentOptions::kMaxConnections, SegmentOptions::kDefaultThreshold >> 20);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--connections") == 0 && i + 1 < argc) {
      segments.connections = std::atoi(argv[++i]);
    } else {
      megabytes = std::atoll(argv[i]);
    }
  }
  const int64_t size = megabytes * 1000 * 1000;
  const std::string work = bench::MakeWorkFolder("download-throttled-bench");
  fs::current_path(work);
  bench::QuietRunLog();
  bench::WriteTestFile(work + "/www/big.bin", size);

  int result = 1;
  {
    const int port = qmtest::FreeLoopbackPort();
    bench::Nginx nginx(work, work + "/www", port, "limit_rate 20m;");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
    CurlGlobalReference curl;
    if (curl.held() && nginx.Serving(url)) {
      const std::string curlTool = "curl -s -o curl.bin " + url;
      const std::string aria2 =
          "aria2c -q -x16 -s16 --allow-overwrite=true --auto-file-renaming=false --file-allocation=none "
          "-d " +
          work + " -o aria2.bin " + url;
      double ours = 1e9, curlSeconds = 1e9, aria2Seconds = 1e9;
      bool ok = true;
      for (int run = 0; run < kRuns && ok; ++run) {
        double o = bench::RunOurDownload(url, size, segments);
        double a = RunTool(aria2, "aria2.bin", size);
        ok = o > 0 && a > 0;
        ours = std::min(ours, o);
        aria2Seconds = std::min(aria2Seconds, a);
      }
      // One connection at 20 MB/s takes the same time every run: once is enough.
      double c = ok ? RunTool(curlTool, "curl.bin", size) : -1;
      ok = ok && c > 0;
      curlSeconds = c;
      if (ok) {
        const std::string name = "download_throttled_" + std::to_string(megabytes) + "m";
        bench::PrintLine(name, ours, "curl", curlSeconds);
        bench::PrintLine(name, ours, "aria2c", aria2Seconds);
        result = 0;
      }
    }
  }
  fs::current_path("/");
  std::error_code ec;
  fs::remove_all(work, ec);
  return result;
}
