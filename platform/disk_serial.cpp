/*
 * Gathers disk serial numbers from sysfs and udev. It lists the block-device folders that have a
 * device entry and sorts them by name. For each one it tries the sources in turn until one gives a
 * non-empty text. A missing or unreadable file counts as empty, which just moves on to the next
 * source.
 */
#include "platform/disk_serial.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TrimLine(std::string text) {
  // Strips trailing newlines, carriage returns, spaces and NUL bytes that sysfs files and VPD
  // pages can end with.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\0')) {
    text.pop_back();
  }
  return text;
}

std::string UdevSerial(const std::string& udevData, const std::string& majorMinor) {
  // The dev file holds "major:minor", such as 8:0, which names the udev record b8:0.
  std::ifstream in(udevData + "/b" + majorMinor);
  std::string line;
  const std::string key = "E:ID_SERIAL_SHORT=";
  while (std::getline(in, line)) {
    // On a line shorter than the key, compare just gives non-zero.
    if (line.compare(0, key.size(), key) == 0) return TrimLine(line.substr(key.size()));
  }
  return "";
}

std::string DiskSerial(const std::string& folder, const std::string& udevData) {
  // When the dev file is missing, the record name is just "b", and an empty serial leads to the
  // next source.
  std::string serial = UdevSerial(udevData, TrimLine(ReadWhole(folder + "/dev")));
  if (serial.empty()) serial = TrimLine(ReadWhole(folder + "/serial"));
  if (serial.empty()) serial = TrimLine(ReadWhole(folder + "/device/serial"));
  if (serial.empty()) {
    // SCSI unit serial number page: four header bytes, then the text.
    std::string page = ReadWhole(folder + "/device/vpd_pg80");
    // A page of four bytes or fewer is only a header and gives nothing.
    if (page.size() > 4) serial = TrimLine(page.substr(4));
  }
  return serial;
}

}  // namespace

std::vector<std::string> DiskSerials(const std::string& sysBlock, const std::string& udevData) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(sysBlock.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Entries with no device link, such as loop, RAM or mapper devices, are skipped.
      if (::access((sysBlock + "/" + name + "/device").c_str(), F_OK) != 0) continue;
      names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir returns names in no fixed order, so sorting makes the result order stable.
  std::sort(names.begin(), names.end());
  std::vector<std::string> serials;
  for (const auto& name : names) {
    std::string serial = DiskSerial(sysBlock + "/" + name, udevData);
    // Disks without a serial are left out, so a position in the result does not match a disk's
    // position in the sorted list.
    if (!serial.empty()) serials.push_back(serial);
  }
  return serials;
}

}  // namespace platform
