// Verifies an intact client of about 1 GiB in 2,000 files with the game repair run (nothing to
// download) and times rhash --crc32 -r over the same tree in the same run; then the same repair
// against the root signed, with a release key (the signature and SHA-256 checks' share).
//   bench_repair [MiB] [files] [rounds]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Procedure/ProcedureManager.h"
#include "common/notifications/Notifications.h"
#include "common/signing/FileDigest.h"
#include "common/signing/MinisignSignature.h"
#include "common/signing/ReleaseManifest.h"
#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/message_window.h"
#include "platform/process.h"
#include "support/HttpTestServer.h"

namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fills a file with cheap pseudo-random bytes.
void WriteFileOfSize(const std::string& path, size_t size, uint32_t seed) {
  std::vector<uint32_t> words((size + 3) / 4);
  uint32_t x = seed * 2654435761u + 1;
  for (uint32_t& w : words) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    w = x;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(size));
}

// Processor time of this process (all its threads), which waiting for a busy machine's cores
// does not count: the signed and unsigned runs are compared by it.
double CpuSeconds(const std::function<void()>& work) {
  auto cpu = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  const double start = cpu();
  work();
  return cpu() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t totalMiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const size_t fileCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const char* tmp = std::getenv("TMPDIR");
  fs::path root = fs::path(tmp ? tmp : "/tmp") / ("bench_repair_" + std::to_string(::getpid()));
  fs::path serverRoot = root / "server/GH/PCOB/GameVersion";
  fs::create_directories(root / "game/Launcher");
  fs::create_directories(serverRoot / "Game_1.0");
  // The accepted release sequence goes to the registry store: keep it in the bench's folder.
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

  std::printf("making %zu files, %zu MiB in all, in %s\n", fileCount, totalMiB, root.c_str());
  std::string list = "[Version]\r\nVersion=1.0\r\n[FileList]\r\nFileCount=" + std::to_string(fileCount) + "\r\n";
  const size_t average = totalMiB * 1048576 / fileCount;
  for (size_t i = 0; i < fileCount; ++i) {
    // Sizes vary between half and one and a half times the average.
    size_t size = average / 2 + (i * 7919 % (average + 1));
    std::string relative = "client/data" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".pak";
    fs::path file = root / "game" / relative;
    fs::create_directories(file.parent_path());
    WriteFileOfSize(file.string(), size, static_cast<uint32_t>(i + 1));
    std::string md5, crc;
    RvChecksum_MD5::Instance()->MakeFileHex(file.string(), md5);
    RvChecksum_CRC::Instance()->MakeFileHex(file.string(), crc);
    for (char& c : relative) {
      if (c == '/') c = '\\';
    }
    list += "File" + std::to_string(i) + "=" + relative + "," + md5 + "," + crc + "," + std::to_string(size) + ",0\r\n";
  }
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  std::string enciphered;
  EncipherInfoText(key, list, &enciphered);
  std::ofstream(serverRoot / "Game_1.0/GameInfo.ini", std::ios::binary) << enciphered;
  std::ofstream(serverRoot / "version", std::ios::binary) << "1.0";

  qmtest::HttpTestServer server;
  server.ServeFolder((root / "server").string());
  fs::current_path(root / "game/Launcher");
  const std::string base = server.Url("/GH/PCOB");

  std::string releaseKey;
  auto repair = [&] {
    uint32_t final = 0;
    platform::WindowHandle window =
        platform::CreateMessageWindow("BENCH", [&](uint32_t message, platform::WParam, platform::LParam) {
          if (message == NM_GAME_REPAIR_NONEED || message == NM_GAME_REPAIR_DONE ||
              (message > NM_GAME_REPAIR_START && message < NM_GAME_REPAIR_NONEED)) {
            final = message;
          }
          return platform::LResult{0};
        });
    ProcedureManager manager;
    if (!releaseKey.empty()) manager.SetUpdatePublicKey(releaseKey);
    manager.Init(window);
    manager.SetRepairBatching(true);  // as the launcher's window does
    manager.StartGameRepair(base);
    platform::RunMessageLoopUntil([&] { return !manager.WorkerAlive(); });
    platform::DestroyMessageWindow(window);
    if (final != NM_GAME_REPAIR_NONEED) {
      std::fprintf(stderr, "repair ended with result %d, notification %u\n", manager.LastResult(), final);
    }
  };
  auto rhash = [&] {
    std::string output;
    int code = 0;
    platform::RunHidden("rhash --crc32 -r \"" + (root / "game/client").string() + "\"", "", &output, &code);
    if (code != 0) std::fprintf(stderr, "rhash failed (%d)\n", code);
  };

  // The root is signed too: a run with a release key checks it, one without ignores it.
  signing::SecretKey secret;
  signing::PublicKey pub;
  signing::GenerateKeyPair(&secret, &pub);
  signing::ReleaseManifest manifest;
  manifest.place = "GameVersion";
  manifest.release = "1.0";
  manifest.sequence = 1;
  for (const char* relative : {"version", "Game_1.0/GameInfo.ini"}) {
    signing::ManifestFile file;
    file.path = relative;
    signing::Sha256OfFile((serverRoot / relative).string(), &file.sha256, &file.size);
    manifest.files.push_back(file);
  }
  const std::string manifestText = signing::FormatManifest(manifest);
  std::string signature;
  signing::SignMessage(secret, manifestText, "bench", &signature);
  std::ofstream(serverRoot / signing::kManifestName, std::ios::binary) << manifestText;
  std::ofstream(serverRoot / (std::string(signing::kManifestName) + signing::kSignatureSuffix), std::ios::binary)
      << signature;
  const std::string signedKey = signing::PublicKeyLine(pub);
  auto signedRepair = [&] {
    releaseKey = signedKey;
    repair();
    releaseKey.clear();
  };
  // Warm the page cache, then take the best of the rounds (default three) of each, interleaved.
  // Wall times on a shared machine vary by tens of percent from run to run; processor time much
  // less.
  repair();
  signedRepair();
  rhash();
  double ours = 1e9, peer = 1e9, signedRun = 1e9, oursCpu = 1e9, signedCpu = 1e9;
  for (int round = 0; round < rounds; ++round) {
    ours = std::min(ours, Seconds(repair));
    peer = std::min(peer, Seconds(rhash));
    signedRun = std::min(signedRun, Seconds(signedRepair));
    oursCpu = std::min(oursCpu, CpuSeconds(repair));
    signedCpu = std::min(signedCpu, CpuSeconds(signedRepair));
  }
  std::printf("bench repair_verify_%zuMiB_%zu_files: ours %.3f s, rhash %.3f s, ratio %.3f\n", totalMiB, fileCount,
              ours, peer, ours / peer);
  std::printf(
      "bench repair_verify_signed_%zuMiB_%zu_files: ours %.3f s, unsigned %.3f s; processor time %.3f s, "
      "unsigned %.3f s: signature checks add %.1f%%\n",
      totalMiB, fileCount, signedRun, ours, signedCpu, oursCpu, (signedCpu / oursCpu - 1) * 100);
  server.Stop();
  fs::current_path("/");
  fs::remove_all(root);
  return 0;
}
