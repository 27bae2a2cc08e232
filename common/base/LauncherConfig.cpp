/*
 * Reads and writes integer keys of INI files through the platform profile calls, finds the cache
 * file in the temporary folder, renders values under the game's current-user registry key as text
 * by their type, and reads URL keys of "launcher.ini" with a built-in fallback. Wide paths and
 * keys come from code page 936 text through AnsiToWide.
 */
#include "common/base/LauncherConfig.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "build_config.h"
#include "common/base/TextHelpers.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace {

constexpr size_t kRegBufferSize = 256;
// Passed as the buffer size to GetProfileString, which limits a value to 259 bytes.
constexpr size_t kUrlBufferSize = 260;

}  // namespace

int ReadIniInt(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
  // A missing key or file yields the default 0.
  return platform::GetProfileIntW(section, key, 0, file);
}

bool WriteIniInt(int value, const std::u16string& file, const std::u16string& section, const std::u16string& key) {
  char text[16];
  // Sixteen bytes hold any int: "-2147483648" is 11 characters plus the zero.
  std::snprintf(text, sizeof text, "%d", value);
  return platform::WriteProfileStringW(section, key, AnsiToWide(text), file);
}

std::u16string CacheFilePath() {
  return AnsiToWide(platform::TempFolder() + kCacheFileName);
}

int ReadCacheInt(const std::u16string& section, const std::u16string& key) {
  return ReadIniInt(CacheFilePath(), section, key);
}

bool WriteCacheInt(const std::u16string& section, const std::u16string& key, int value) {
  return WriteIniInt(value, CacheFilePath(), section, key);
}

const std::string& GameRegistryKey() {
  // Built once on first use and converted to code page 936.
  static const std::string key = WideToAnsi(u"SOFTWARE\\Orvex\\铁原");
  return key;
}

int ReadRegValueText(const std::string& valueName, const std::string& keyPath, std::string& text) {
  platform::RegValue value;
  // Both early returns leave text untouched.
  if (!platform::RegKeyExists(platform::Hive::CurrentUser, keyPath)) return -1;
  if (!platform::RegReadValue(platform::Hive::CurrentUser, keyPath, valueName, &value)) return -1;
  // The value is read into a fixed buffer of 256 bytes: a longer one cannot be read at all.
  if (value.data.size() > kRegBufferSize) return -1;
  std::vector<uint8_t> data = value.data;
  // Zero padding to 258 bytes gives the byte-string read and the UTF-16 scan a terminator even
  // when the value fills all 256 bytes, and lets the Dword case read four bytes from a shorter
  // value.
  data.resize(kRegBufferSize + 2, 0);
  switch (value.type) {
    case platform::RegType::Binary:
      text = std::string(reinterpret_cast<const char*>(data.data()));
      break;
    case platform::RegType::Dword: {
      // Little-endian: bytes 2A 00 00 00 give "42".
      int32_t number = static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24));
      text = std::to_string(number);
      break;
    }
    default: {
      std::u16string wide;
      // The data is read as UTF-16LE up to the first zero unit, which the padding guarantees.
      for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        wide += c;
      }
      text = WideToAnsi(wide);
      break;
    }
  }
  return static_cast<int>(value.type);
}

bool WantsDirect3D12() {
  std::string upscaling, rayTracing;
  // Results are ignored: an unreadable value leaves the string empty, which never equals "19".
  ReadRegValueText("UserSettingType_DLSS_h2296658573", GameRegistryKey(), upscaling);
  ReadRegValueText("UserSettingType_RayTracing_h205829675", GameRegistryKey(), rayTracing);
  return upscaling == "19" || rayTracing == "19";
}

std::string ReadLauncherIniText(const char* section, const char* key) {
  return platform::GetProfileString(section, key, "", kLauncherIni, kUrlBufferSize);
}

namespace {
std::string UrlOrDefault(const char* section, const char* key) {
  std::string url = ReadLauncherIniText(section, key);
  // An empty key and an absent key both fall back to QM_UPDATE_SERVER_BASE.
  return url.empty() ? std::string(QM_UPDATE_SERVER_BASE) : url;
}
}  // namespace

std::string ReadUpdateUrl() {
  return UrlOrDefault("update", "updateUrl");
}
std::string ReadRepaireUrl() {
  return UrlOrDefault("repaire", "repaireUrl");
}
std::string ReadInstallUrl() {
  return UrlOrDefault("install", "installUrl");
}
