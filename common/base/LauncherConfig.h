// The launcher's settings: "launcher.ini", the temporary cache file and the game's graphics
// settings in the registry. Everything is read when needed; nothing is cached.
#pragma once

#include <string>

constexpr char kLauncherIni[] = ".\\launcher.ini";
constexpr char kCacheFileName[] = "qmTempCacheFile";

int ReadIniInt(const std::u16string& file, const std::u16string& section, const std::u16string& key);
bool WriteIniInt(int value, const std::u16string& file, const std::u16string& section, const std::u16string& key);
// The temporary cache file: the temporary folder followed by "qmTempCacheFile".
std::u16string CacheFilePath();
int ReadCacheInt(const std::u16string& section, const std::u16string& key);
bool WriteCacheInt(const std::u16string& section, const std::u16string& key, int value);

// The game's key below the current user, code page 936.
const std::string& GameRegistryKey();
// Reads a value of a key below the current user into text by its type; the registry type, or -1
// when the key or value cannot be read (text is then unchanged).
int ReadRegValueText(const std::string& valueName, const std::string& keyPath, std::string& text);
// True when the game's upscaling or ray-tracing setting is exactly "19".
bool WantsDirect3D12();

// A text key of "launcher.ini" (at most 259 bytes); empty when absent.
std::string ReadLauncherIniText(const char* section, const char* key);
// The main window's URL readers: the key's value, or the built-in update server base.
std::string ReadUpdateUrl();
std::string ReadRepaireUrl();
std::string ReadInstallUrl();
