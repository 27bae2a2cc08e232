// Downloads a 1 GiB file from a local nginx through the launcher's HTTP downloader (staging in
// "temp_d" and placing included, progress notifications read back by a window on another
// thread, as in the launcher) and with `curl -o`, five alternating runs of each, and prints the
// best of each: "bench download_1g: ours S s, curl S s, ratio R".
//
// Ours runs with the launcher's default [download] settings (8 connections for files of 16 MiB
// and more), as the launcher fetches a package.
//
// Usage: bench_download [size in MiB, default 1024] [--connections N] [--only ours|curl [runs]]
//   --only runs one side alone (for a profiler: perf record -g bench_download --only ours).
// The files live in /dev/shm (or $QM_BENCH_DIR).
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

// One download through the launcher's downloader into "ours.bin"; -1 on failure.
SegmentOptions g_segments =
    SegmentOptions::FromSettings(SegmentOptions::kDefaultConnections, SegmentOptions::kDefaultThreshold >> 20);

double RunOurs(const std::string& url, int64_t expected) {
  return bench::RunOurDownload(url, expected, g_segments);
}

double RunCurlTool(const std::string& url, int64_t expected) {
  std::error_code ec;
  fs::remove("peer.bin", ec);
  ::sync();
  auto begin = std::chrono::steady_clock::now();
  bool ok = bench::Run("curl -s -o peer.bin " + url);
  double seconds = bench::SecondsSince(begin);
  if (!ok || bench::SizeOf("peer.bin") != expected) {
    std::fprintf(stderr, "curl failed\n");
    return -1;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t mebibytes = 1024;
  std::string only;
  int onlyRuns = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--connections") == 0 && i + 1 < argc) {
      g_segments.connections = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
      if (i + 1 < argc && std::atoi(argv[i + 1]) > 0) onlyRuns = std::atoi(argv[++i]);
    } else {
      mebibytes = std::atoll(argv[i]);
    }
  }
  const int64_t size = mebibytes << 20;
  const std::string work = bench::MakeWorkFolder("download-bench");
  fs::current_path(work);
  bench::QuietRunLog();
  bench::WriteTestFile(work + "/www/big.bin", size);

  int result = 1;
  {
    const int port = qmtest::FreeLoopbackPort();
    bench::Nginx nginx(work, work + "/www", port);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
    CurlGlobalReference curl;
    if (curl.held() && nginx.Serving(url)) {
      RunCurlTool(url, size);  // warms the page cache and the server
      if (!only.empty()) {
        for (int run = 0; run < onlyRuns; ++run) {
          double seconds = only == "curl" ? RunCurlTool(url, size) : RunOurs(url, size);
          std::printf("%s run %d: %.2f s\n", only.c_str(), run + 1, seconds);
        }
        result = 0;
      } else {
        double ours = 1e9, peer = 1e9;
        bool ok = true;
        for (int round = 0; round < 5 && ok; ++round) {
          double o = RunOurs(url, size);
          double p = RunCurlTool(url, size);
          ok = o > 0 && p > 0;
          ours = std::min(ours, o);
          peer = std::min(peer, p);
        }
        if (ok) {
          bench::PrintLine(mebibytes == 1024 ? "download_1g" : "download_" + std::to_string(mebibytes) + "m", ours,
                           "curl", peer);
          result = 0;
        }
      }
    }
  }
  fs::current_path("/");
  std::error_code ec;
  fs::remove_all(work, ec);
  return result;
}
