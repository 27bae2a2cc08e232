/*
 * Helpers for download benches. They provide a work folder, a repeatable test file, an nginx child
 * process, a message window on its own thread that counts progress notifications, and a timed run
 * of the launcher's curl downloader. A bench makes the folder, starts Nginx and waits on Serving
 * before downloading. RunOurDownload makes its own ProgressWindow and writes ours.bin into the
 * current folder.
 */
#include "BenchSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/base/LaunchLog.h"
#include "download/CAutoDownload.h"
#include "download/CAutoDownload_Curl.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace bench {

double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WriteTestFile(const std::string& path, int64_t bytes) {
  std::vector<char> block(1 << 20);
  // Xorshift32 with shifts 13, 17 and 5 from a fixed seed, so every run writes the same bytes.
  // Each step fills the next 4 bytes of the 1 MiB block.
  uint32_t x = 2463534242u;
  std::ofstream out(path, std::ios::binary);
  for (int64_t written = 0; written < bytes;) {
    for (size_t j = 0; j < block.size(); j += 4) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      std::memcpy(&block[j], &x, 4);
    }
    // The last block is cut short, so 2.5 MiB writes two full blocks and half of a third.
    int64_t count = std::min<int64_t>(static_cast<int64_t>(block.size()), bytes - written);
    out.write(block.data(), static_cast<std::streamsize>(count));
    written += count;
  }
}

std::string MakeWorkFolder(const std::string& name) {
  const char* chosen = std::getenv("QM_BENCH_DIR");
  // QM_BENCH_DIR is used when set. Otherwise /dev/shm is used if it exists, else the platform temp
  // folder.
  std::string base = chosen ? chosen : fs::is_directory("/dev/shm") ? "/dev/shm" : platform::TempFolder();
  std::string work = fs::path(base) / ("qm-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(work + "/www");
  fs::create_directories(work + "/temp_d");
  return work;
}

bool Run(const std::string& commandLine) {
  std::string output;
  int exitCode = -1;
  // False when the command cannot be started or exits with anything but 0. Its output is collected
  // and then dropped.
  return platform::RunHidden(commandLine, "", &output, &exitCode) && exitCode == 0;
}

int64_t SizeOf(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

void PrintLine(const std::string& name, double ours, const std::string& peer, double theirs) {
  std::printf("bench %s: ours %.2f s, %s %.2f s, ratio %.2f\n", name.c_str(), ours, peer.c_str(), theirs,
              ours / theirs);
  std::fflush(stdout);
}

void QuietRunLog() {
  SetLaunchLogEcho([](const char*) {});
}

Nginx::Nginx(const std::string& dir, const std::string& root, int port, const std::string& extraHttp) : m_dir(dir) {
  std::ofstream conf(dir + "/nginx.conf");
  // Every temp path and the pid and log files point into dir. With master_process off, nginx runs
  // as one process, so m_pid is the server itself.
  conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\n"
       << "error_log " << dir << "/error.log;\nevents { worker_connections 256; }\n"
       << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  " << extraHttp << "\n"
       << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n"
       << "  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
       << "  scgi_temp_path " << dir << "/scgi;\n"
       << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root << ";\n  }\n}\n";
  conf.close();
  m_started =
      platform::StartProcess("nginx -p " + dir + " -c " + dir + "/nginx.conf -e " + dir + "/error.log", "", &m_pid);
}

Nginx::~Nginx() {
  if (m_started) {
    platform::TerminateProcess(m_pid);
    platform::WaitProcess(m_pid, 5000);
  }
}

bool Nginx::Serving(const std::string& url) {
  // Polls up to 200 times, 25 ms apart (about 5 s), asking curl for the first byte. A server that
  // never started fails at once.
  for (int i = 0; m_started && i < 200; ++i) {
    if (Run("curl -s -f -o /dev/null -r 0-0 " + url)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::fprintf(stderr, "nginx did not start (see %s/error.log)\n", m_dir.c_str());
  return false;
}

ProgressWindow::ProgressWindow() {
  std::atomic<bool> ready{false};
  // The window is created on the thread that runs its message loop. The constructor spins until
  // ready is set, so window() is valid once the constructor returns, and ready outlives its use.
  m_thread = std::thread([this, &ready] {
    m_window = platform::CreateMessageWindow(
        "BenchNotify", [this](uint32_t message, platform::WParam, platform::LParam lParam) {
          // lParam is taken as the notifying CAutoDownload. Only DOWNLOAD_MSG_PROGRESS reads
          // progress and speed back and counts a notification.
          auto* downloader = reinterpret_cast<CAutoDownload*>(lParam);
          int64_t total = 0, received = 0;
          if (message == DOWNLOAD_MSG_PROGRESS && downloader->GetProgress(&total, &received)) {
            downloader->GetSpeed(0, 0);
            ++m_progress;
          }
          return platform::LResult{1};
        });
    ready = true;
    platform::RunMessageLoopUntil([this] { return m_quit.load(); });
  });
  while (!ready) std::this_thread::yield();
}

ProgressWindow::~ProgressWindow() {
  m_quit = true;
  m_thread.join();
}

double RunOurDownload(const std::string& url, int64_t expected, const SegmentOptions& segments) {
  std::error_code ec;
  std::filesystem::remove("ours.bin", ec);
  ProgressWindow window;
  CAutoDownload_Curl downloader;
  downloader.SetSegmentOptions(segments);
  ::sync();  // earlier runs' dirty pages are not charged to this one
  auto begin = std::chrono::steady_clock::now();
  // Start gets the window handle so that progress messages reach ProgressWindow. The timing covers
  // Start through Wait.
  if (!downloader.Start(url.c_str(), "ours.bin", window.window(), 1)) return -1;
  downloader.Run();
  downloader.Wait(true);
  uint32_t state = downloader.GetState();
  double seconds = SecondsSince(begin);
  // Reset runs after the state and time are read, so its teardown is not counted.
  downloader.Reset();
  if (!IsDownloadSuccess(state) || SizeOf("ours.bin") != expected) {
    std::fprintf(stderr, "our download failed: state 0x%x\n", state);
    return -1;
  }
  return seconds;
}

}  // namespace bench
