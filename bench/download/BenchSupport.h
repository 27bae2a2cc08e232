// What the download benches share: a private nginx on a free port, a test file, a window on a
// thread of its own that reads progress back as the launcher's relay does, timing, and the
// "bench NAME: ours S s, PEER S s, ratio R" line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "download/transfer/SegmentOptions.h"
#include "platform/message_window.h"
#include "platform/process.h"

namespace bench {

double SecondsSince(std::chrono::steady_clock::time_point since);
// Bytes that differ from block to block (no compression or deduplication helps anyone).
void WriteTestFile(const std::string& path, int64_t bytes);
// The folder the benches work in: /dev/shm where possible (disk write-back would otherwise
// dominate both sides), or $QM_BENCH_DIR; a fresh subfolder named after the bench.
std::string MakeWorkFolder(const std::string& name);
// Runs a command line; true when it exited with 0.
bool Run(const std::string& commandLine);
// The size of a file, -1 when it is missing.
int64_t SizeOf(const std::string& path);
void PrintLine(const std::string& name, double ours, const std::string& peer, double theirs);
// Run-log lines go to "Launch.log" in the work folder only, not to the bench's output.
void QuietRunLog();

// nginx serving root on 127.0.0.1:port with a configuration of its own; extraHttp goes into the
// http block (for example "limit_rate 20m;").
class Nginx {
 public:
  Nginx(const std::string& dir, const std::string& root, int port, const std::string& extraHttp = "");
  ~Nginx();
  // True once the server answers the url.
  bool Serving(const std::string& url);

 private:
  bool m_started = false;
  platform::ProcessId m_pid = 0;
  std::string m_dir;
};

// A window on a thread of its own that reads progress back on every notification.
class ProgressWindow {
 public:
  ProgressWindow();
  ~ProgressWindow();
  platform::WindowHandle window() const { return m_window; }
  long notifications() const { return m_progress; }

 private:
  std::thread m_thread;
  platform::WindowHandle m_window = 0;
  std::atomic<bool> m_quit{false};
  std::atomic<long> m_progress{0};
};

// One download through the launcher's downloader, with its progress window, into "ours.bin" in
// the current folder: its seconds, or -1 when it failed or the size differs from expected.
double RunOurDownload(const std::string& url, int64_t expected, const SegmentOptions& segments);

}  // namespace bench
