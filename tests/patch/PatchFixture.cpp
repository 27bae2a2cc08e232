/*
 * Builds the data and harness for the patch engine's tests. `GameInfoFor` and `Deciphered`
 * encipher and decipher game information text with the key from `MakeInfoKey`. `PseudoRandom`,
 * `Compressible` and `Edited` make repeatable bytes, which `Version1` and `Version2` put into two
 * client trees. `WriteTree` and `ReadTree` move a `Tree` to and from disk, keyed by path relative
 * to the root. `RunRecorded` runs the engine on a worker thread while the calling thread pumps a
 * message window that records every notification, and `Positions` reduces that record to the file
 * total and file index steps.
 */
#include "PatchFixture.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "common/notifications/Notifications.h"
#include "patch/InfoCrypt.h"
#include "platform/message_window.h"

namespace fs = std::filesystem;

namespace patchtest {

std::string GameInfoFor(const std::string& version) {
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  std::string file;
  // The text has a version section and a file list with a count of zero.
  EncipherInfoText(key, "[Version]\r\nVersion=" + version + "\r\n[FileList]\r\nFileCount=0\r\n", &file);
  return file;
}

void WriteTree(const std::string& osRoot, const Tree& tree) {
  fs::create_directories(osRoot);
  for (const auto& [path, bytes] : tree) qmtest::WriteFile(osRoot + "/" + path, bytes);
}

Tree ReadTree(const std::string& osRoot) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(osRoot); it != fs::recursive_directory_iterator(); ++it) {
    // Keys are relative to `osRoot`, so a tree read back compares equal to the `Tree` that
    // `WriteTree` wrote there.
    if (it->is_regular_file()) tree[fs::relative(it->path(), osRoot).string()] = qmtest::ReadFile(it->path().string());
  }
  return tree;
}

std::string PseudoRandom(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  // Setting the low bit keeps the xorshift state nonzero, because a zero state would stay zero and
  // give all-zero bytes. A seed of 0 starts from 1.
  uint32_t x = seed | 1;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

std::string Deciphered(const std::string& osPath) {
  const std::string bytes = qmtest::ReadFile(osPath);
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  return DecipherInfoBody(key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int RunRecorded(const std::function<int(uintptr_t window)>& work, std::vector<Notification>* notifications) {
  platform::WindowHandle window = platform::CreateMessageWindow(
      "PatchEngineTestWindow", [notifications](uint32_t id, platform::WParam w, platform::LParam l) {
        // For these two ids, `lParam` points to a count that is only valid during the send, so the
        // count is copied inside the handler.
        if (id == NM_PATCH_FILE_TOTAL || id == NM_INSTALL_PAGE_COUNT) l = *reinterpret_cast<const int32_t*>(l);
        notifications->push_back({id, w, l});
        return platform::LResult{0};
      });
  std::atomic<bool> done{false};
  int result = -1;
  // `result` is written by the worker and read only after `join`. `done` is atomic because the
  // message loop polls it from the calling thread.
  std::thread worker([&] {
    result = work(window);
    done = true;
  });
  // Notifications are delivered only while this loop pumps the window. It stops once `done` is set
  // or at the 60000 limit passed to it.
  platform::RunMessageLoopUntil([&] { return done.load(); }, 60000);
  worker.join();
  platform::DestroyMessageWindow(window);
  return result;
}

std::string Compressible(size_t size, uint32_t seed) {
  std::string s = PseudoRandom(size, seed);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>('a' + (static_cast<uint8_t>(s[i]) % 4) + (i / 4096) % 20);
  return s;
}

std::string Edited(std::string s, uint32_t seed) {
  // Overwrites 64 bytes with 'Z' every size/7 bytes. For 300000 bytes with seed 2, the runs start
  // at 1002, 43859, and so on, seven runs in all.
  for (size_t at = 1000 + seed; at + 64 < s.size(); at += s.size() / 7) s.replace(at, 64, std::string(64, 'Z'));
  return s;
}

Tree Version1() {
  return {{"GameInfo.ini", patchtest::GameInfoFor("v1")},
          {"client/a.txt", "alpha"},
          {"client/data/big.pak", PseudoRandom(12 * 1000 * 1000, 11)},
          {"client/data/资源/中文.txt", "旧的内容"},
          {"client/old.txt", "to be deleted"},
          {"client/whole.bin", PseudoRandom(40000, 5)},
          {"client/text.dat", Compressible(300000, 3)}};
}

Tree Version2() {
  Tree v1 = Version1();
  // Starting from `Version1`'s bytes keeps the edited files mostly equal to v1. `old.txt` is left
  // out, so it is deleted. `whole.bin` gets a new seed, so it is entirely different.
  return {{"GameInfo.ini", patchtest::GameInfoFor("v2")},
          {"client/a.txt", "alpha"},
          {"client/data/big.pak", Edited(v1["client/data/big.pak"], 1)},
          {"client/data/资源/中文.txt", "新的内容，更长一些"},
          {"client/whole.bin", PseudoRandom(40000, 6)},
          {"client/text.dat", Edited(v1["client/text.dat"], 2)},
          {"client/new/empty.txt", ""},
          {"client/new/deep/新文件.dat", Compressible(200000, 9)}};
}

std::vector<std::string> Positions(const std::vector<Notification>& notifications) {
  std::vector<std::string> out;
  for (const Notification& n : notifications) {
    if (n.id == NM_PATCH_FILE_TOTAL) out.push_back("total=" + std::to_string(n.lParam));
    if (n.id == NM_PATCH_FILE_INDEX) out.push_back("index=" + std::to_string(n.lParam));
  }
  return out;
}

}  // namespace patchtest
