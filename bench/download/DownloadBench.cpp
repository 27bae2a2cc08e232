// Downloads a 1 GiB file from a local static server (nginx with a configuration of its own)
// through CAutoDownload_Curl, staging copy included, and with curl's command-line tool, and
// prints "bench NAME: ours S s, curl S s, ratio R". A second line runs ours with progress
// notifications going to a window on another thread, as the launcher does.
//
// Usage: download_bench [size in MiB, default 1024]; the files live in /dev/shm (or $QM_BENCH_DIR).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "download/CAutoDownload_Curl.h"
#include "download/curl_global/CurlGlobal.h"
#include "platform/folders.h"
#include "platform/message_window.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

void WriteTestFile(const std::string& path, int64_t mebibytes) {
  std::vector<char> block(1 << 20);
  uint32_t x = 2463534242u;
  std::ofstream out(path, std::ios::binary);
  for (int64_t i = 0; i < mebibytes; ++i) {
    for (size_t j = 0; j < block.size(); j += 4) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      std::memcpy(&block[j], &x, 4);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

class Nginx {
 public:
  Nginx(const std::string& dir, const std::string& root, int port) {
    std::ofstream conf(dir + "/nginx.conf");
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\n"
         << "error_log " << dir << "/error.log;\nevents { worker_connections 64; }\n"
         << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
         << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n"
         << "  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
         << "  scgi_temp_path " << dir << "/scgi;\n"
         << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root << ";\n  }\n}\n";
    conf.close();
    m_started =
        platform::StartProcess("nginx -p " + dir + " -c " + dir + "/nginx.conf -e " + dir + "/error.log", "", &m_pid);
  }
  ~Nginx() {
    if (m_started) {
      platform::TerminateProcess(m_pid);
      platform::WaitProcess(m_pid, 5000);
    }
  }
  bool started() const { return m_started; }

 private:
  bool m_started = false;
  platform::ProcessId m_pid = 0;
};

bool WaitUntilServing(const std::string& url) {
  for (int i = 0; i < 200; ++i) {
    std::string output;
    int exitCode = -1;
    if (platform::RunHidden("curl -s -f -o /dev/null " + url, "", &output, &exitCode) && exitCode == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// A window on a thread of its own that reads progress back on every notification.
class ProgressWindow {
 public:
  ProgressWindow() {
    std::atomic<bool> ready{false};
    m_thread = std::thread([this, &ready] {
      m_window = platform::CreateMessageWindow(
          "BenchNotify", [this](uint32_t message, platform::WParam, platform::LParam lParam) {
            auto* downloader = reinterpret_cast<CAutoDownload*>(lParam);
            int64_t total = 0, received = 0;
            if (message == DOWNLOAD_MSG_PROGRESS && downloader->GetProgress(&total, &received)) ++m_progress;
            return platform::LResult{0};
          });
      ready = true;
      platform::RunMessageLoopUntil([this] { return m_quit.load(); });
    });
    while (!ready) std::this_thread::yield();
  }
  ~ProgressWindow() {
    m_quit = true;
    m_thread.join();
  }
  platform::WindowHandle window() const { return m_window; }
  long progress() const { return m_progress; }

 private:
  std::thread m_thread;
  platform::WindowHandle m_window = 0;
  std::atomic<bool> m_quit{false};
  std::atomic<long> m_progress{0};
};

// One download through CAutoDownload_Curl into "ours.bin"; -1 on failure.
double RunOurs(const std::string& url, int64_t expected, platform::WindowHandle window) {
  std::error_code ec;
  fs::remove("ours.bin", ec);
  CAutoDownload_Curl downloader;
  ::sync();  // earlier runs' dirty pages are not charged to this one
  auto begin = std::chrono::steady_clock::now();
  if (!downloader.Start(url.c_str(), "ours.bin", window, 1)) return -1;
  downloader.Run();
  downloader.Wait(true);
  uint32_t state = downloader.GetState();
  double seconds = Seconds(begin);
  downloader.Reset();
  if (!IsDownloadSuccess(state) || static_cast<int64_t>(fs::file_size("ours.bin", ec)) != expected) {
    std::fprintf(stderr, "our download failed: state 0x%x\n", state);
    return -1;
  }
  return seconds;
}

double RunCurlTool(const std::string& url, int64_t expected) {
  std::error_code ec;
  fs::remove("peer.bin", ec);
  ::sync();
  auto begin = std::chrono::steady_clock::now();
  std::string output;
  int exitCode = -1;
  bool ran = platform::RunHidden("curl -s -o peer.bin " + url, "", &output, &exitCode);
  double seconds = Seconds(begin);
  if (!ran || exitCode != 0 || static_cast<int64_t>(fs::file_size("peer.bin", ec)) != expected) {
    std::fprintf(stderr, "curl failed: exit %d\n", exitCode);
    return -1;
  }
  return seconds;
}

void Print(const char* name, double ours, double peer) {
  std::printf("bench %s: ours %.2f s, curl %.2f s, ratio %.2f\n", name, ours, peer, ours / peer);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int64_t mebibytes = argc > 1 ? std::atoll(argv[1]) : 1024;
  int64_t size = mebibytes << 20;
  // In memory (/dev/shm) where possible: disk write-back would otherwise dominate both sides.
  // QM_BENCH_DIR chooses another folder.
  std::string base = std::getenv("QM_BENCH_DIR")    ? std::getenv("QM_BENCH_DIR")
                     : fs::is_directory("/dev/shm") ? "/dev/shm"
                                                    : platform::TempFolder();
  std::string work = fs::path(base) / ("qm-download-bench-" + std::to_string(::getpid()));
  fs::create_directories(work + "/www");
  fs::create_directories(work + "/temp_d");
  fs::current_path(work);
  WriteTestFile(work + "/www/big.bin", mebibytes);

  int port = FreePort();
  int result = 1;
  {
    Nginx nginx(work, work + "/www", port);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
    CurlGlobalReference curl;
    if (!nginx.started() || !curl.held() || !WaitUntilServing(url)) {
      std::fprintf(stderr, "nginx did not start (see %s/error.log)\n", work.c_str());
    } else {
      // Warm the page cache once, then time each side; best of five runs each.
      RunCurlTool(url, size);
      double ours = 1e9, peer = 1e9, notified = 1e9;
      bool ok = true;
      long notifications = 0;
      for (int round = 0; round < 5 && ok; ++round) {
        double o = RunOurs(url, size, 0);
        double p = RunCurlTool(url, size);
        ProgressWindow window;
        double n = RunOurs(url, size, window.window());
        notifications = window.progress();
        ok = o > 0 && p > 0 && n > 0;
        ours = std::min(ours, o);
        peer = std::min(peer, p);
        notified = std::min(notified, n);
      }
      if (ok) {
        std::string name = "download_" + std::to_string(mebibytes) + "MiB";
        Print(name.c_str(), ours, peer);
        Print((name + "_with_progress_window").c_str(), notified, peer);
        std::printf("(%ld progress notifications in the last run)\n", notifications);
        result = 0;
      }
    }
  }
  fs::current_path("/");
  std::error_code ec;
  fs::remove_all(work, ec);
  return result;
}
