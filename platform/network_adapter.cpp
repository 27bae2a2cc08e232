/*
 * Picks a hardware address by scanning the interface folders under sysClassNet, reading each one's
 * type, address and ifindex and whether it has a device link. Candidates are tuples, so sorting
 * puts false (backed by a device) before true, and lower indexes first within each group.
 */
#include "platform/network_adapter.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <tuple>
#include <vector>

namespace platform {
namespace {

constexpr int kArpHardwareLoopback = 772;

std::string ReadFirstLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Exactly six hex fields are needed: trailing text makes sscanf return 7 and the text is rejected.
// An all-zero address still fills *address but returns false.
bool ParseAddress(const std::string& text, HardwareAddress* address) {
  unsigned int b[6];
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6) {
    return false;
  }
  bool anyNonZero = false;
  for (int i = 0; i < 6; ++i) {
    (*address)[i] = static_cast<uint8_t>(b[i]);
    anyNonZero = anyNonZero || b[i] != 0;
  }
  return anyNonZero;
}

}  // namespace

bool FirstAdapterAddress(HardwareAddress* address, const std::string& sysClassNet) {
  DIR* dir = ::opendir(sysClassNet.c_str());
  if (!dir) return false;
  // (virtual, interface index, address)
  std::vector<std::tuple<bool, long, HardwareAddress>> candidates;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string folder = sysClassNet + "/" + name;
    std::string type = ReadFirstLine(folder + "/type");
    if (name == "lo" || (!type.empty() && std::atoi(type.c_str()) == kArpHardwareLoopback)) continue;
    HardwareAddress parsed;
    if (!ParseAddress(ReadFirstLine(folder + "/address"), &parsed)) continue;
    // An interface folder without a device link counts as virtual.
    bool isVirtual = ::access((folder + "/device").c_str(), F_OK) != 0;
    // A missing ifindex file gives an empty line, which atol turns into 0.
    long index = std::atol(ReadFirstLine(folder + "/ifindex").c_str());
    candidates.emplace_back(isVirtual, index, parsed);
  }
  ::closedir(dir);
  if (candidates.empty()) return false;
  std::sort(candidates.begin(), candidates.end());
  *address = std::get<2>(candidates.front());
  return true;
}

}  // namespace platform
