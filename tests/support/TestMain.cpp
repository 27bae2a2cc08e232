// Every test process gets a home, configuration and temporary folder of its own, so that the
// registry store, the temporary cache file and desktop shortcuts never touch the real ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/qmtest-XXXXXX";
  char* root = ::mkdtemp(pattern.data());
  if (root) {
    std::string r = root;
    for (const char* sub : {"/home", "/home/.config", "/tmp"}) std::filesystem::create_directories(r + sub);
    ::setenv("HOME", (r + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (r + "/home/.config").c_str(), 1);
    ::setenv("TMPDIR", (r + "/tmp").c_str(), 1);
    ::setenv("XDG_DESKTOP_DIR", (r + "/home/Desktop").c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return result;
}
