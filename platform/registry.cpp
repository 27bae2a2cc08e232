/*
 * Implements the registry API by loading a whole hive file into sorted maps, acting on them and,
 * for changes, writing the maps back as a complete new file. Each public call takes the hive's
 * exclusive lock, then runs Load and Parse, then Serialise and Save for writes, all under that
 * lock. This keeps another process's read-modify-write from interleaving. Names are indexed by
 * their ASCII-folded UTF-8 form; key paths keep the spelling first seen, value names the latest.
 * Nothing is cached, so every call rereads the file.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/codepage.h"
#include "platform/durable_file.h"
#include "platform/file_descriptor.h"
#include "platform/file_handle.h"
#include "platform/folders.h"

namespace platform {
namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";

// Keys are stored by their UTF-8 path; lookups fold ASCII case.
std::string Fold(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Separators become backslashes and outer ones are dropped, so "/Software/App/" and "Software\App"
// name the same key.
std::string NormaliseKey(const std::string& keyPathCp936) {
  std::string k = Cp936ToUtf8(keyPathCp936);
  for (char& c : k) {
    if (c == '/') c = '\\';
  }
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(k.begin());
  return k;
}

struct Key {
  std::string name;                                                // as first written
  std::map<std::string, std::pair<std::string, RegValue>> values;  // folded name -> (name, value)
};

struct HiveData {
  std::map<std::string, Key> keys;  // folded path -> key
};

const char* HiveName(Hive hive) {
  return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string Folder() {
  // An unset or empty XDG_CONFIG_HOME falls back to .config in the home folder.
  const char* x = std::getenv("XDG_CONFIG_HOME");
  std::string base = (x && *x) ? std::string(x) : HomeFolder() + "/.config";
  return base + "/qm-registry";
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Only backslash and quote are escaped, which is what ReadQuoted undoes.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Reads a quoted text starting at pos (at the opening quote); returns the index after the closing quote.
size_t ReadQuoted(const std::string& line, size_t pos, std::string* out) {
  out->clear();
  for (size_t i = pos + 1; i < line.size(); ++i) {
    // A backslash takes the next character literally; a lone backslash at the end stays an
    // ordinary character.
    if (line[i] == '\\' && i + 1 < line.size()) {
      *out += line[++i];
    } else if (line[i] == '"') {
      return i + 1;
    } else {
      *out += line[i];
    }
  }
  // npos marks a text with no closing quote.
  return std::string::npos;
}

// Hex digits between commas form one byte, and anything else, such as blanks or a leftover
// backslash, is skipped: "01, 2a,ff" gives 01 2A FF; empty fields add nothing.
std::vector<uint8_t> ParseHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (c == ',') {
      if (!digits.empty()) bytes.push_back(static_cast<uint8_t>(std::strtoul(digits.c_str(), nullptr, 16)));
      digits.clear();
    }
  }
  if (!digits.empty()) bytes.push_back(static_cast<uint8_t>(std::strtoul(digits.c_str(), nullptr, 16)));
  return bytes;
}

HiveData Parse(const std::string& content, Hive hive) {
  HiveData data;
  std::string prefix = std::string(HiveName(hive)) + "\\";
  Key* current = nullptr;
  std::string pending;
  size_t start = 0;
  // The loop runs while start <= size, so a last line without a newline is still read; every path
  // breaks once end reaches the size, which also ends an empty text after one pass.
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // hex: values may continue over lines ending with a backslash
    if (!line.empty() && line.back() == '\\' && line.find("=hex:") != std::string::npos) {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    if (!pending.empty()) {
      // The continued line loses its leading blanks before it joins the held text.
      size_t b = line.find_first_not_of(" \t");
      line = pending + (b == std::string::npos ? "" : line.substr(b));
      pending.clear();
    }
    if (line.empty() || line[0] == ';' || line == kHeader) {
      if (end == content.size()) break;
      continue;
    }
    if (line[0] == '[') {
      // The path is the text between '[' and the last ']'; a header without ']' takes everything
      // after '['.
      std::string path = line.substr(1, line.rfind(']') == std::string::npos ? std::string::npos : line.rfind(']') - 1);
      // The hive name is removed so keys are stored relative to the hive; a path under another
      // root keeps its full text.
      if (path.rfind(prefix, 0) == 0) path = path.substr(prefix.size());
      Key& key = data.keys[Fold(path)];
      // A repeated header reuses the key and keeps its first spelling.
      if (key.name.empty()) key.name = path;
      current = &key;
    } else if (current && line[0] == '"') {
      std::string name;
      size_t after = ReadQuoted(line, 0, &name);
      // A value line needs a closed quoted name followed directly by '='; anything else is
      // skipped.
      if (after == std::string::npos || after >= line.size() || line[after] != '=') continue;
      std::string rhs = line.substr(after + 1);
      RegValue value;
      if (!rhs.empty() && rhs[0] == '"') {
        std::string text;
        // The closing position is not checked, so an unterminated text keeps everything after its
        // opening quote.
        ReadQuoted(rhs, 0, &text);
        value = RegValue::FromText(Utf8ToUtf16(text));
      } else if (rhs.rfind("dword:", 0) == 0) {
        // The digits are hex: dword:0000001a reads 26.
        value = RegValue::FromDword(static_cast<uint32_t>(std::strtoul(rhs.c_str() + 6, nullptr, 16)));
      } else if (rhs.rfind("hex:", 0) == 0) {
        value = RegValue::FromBinary(ParseHex(rhs.substr(4)));
      } else {
        // Value types other than text, dword and hex are skipped rather than stored.
        continue;
      }
      // Unlike keys, a repeated value name overwrites the earlier entry, its spelling included.
      current->values[Fold(name)] = {name, value};
    }
    if (end == content.size()) break;
  }
  return data;
}

std::string Serialise(const HiveData& data, Hive hive) {
  std::string out = std::string(kHeader) + "\n\n";
  // std::map writes keys in folded-path order and values in folded-name order, so equal data
  // always serialises to equal text.
  for (const auto& [folded, key] : data.keys) {
    out += "[" + std::string(HiveName(hive)) + "\\" + key.name + "]\n";
    for (const auto& [f, entry] : key.values) {
      const auto& [name, value] = entry;
      out += "\"" + Escape(name) + "\"=";
      char buf[16];
      switch (value.type) {
        case RegType::String:
          out += "\"" + Escape(Utf16ToUtf8(value.Text())) + "\"";
          break;
        case RegType::Dword:
          // Eight lowercase hex digits: 26 becomes dword:0000001a.
          std::snprintf(buf, sizeof buf, "dword:%08x", value.Dword());
          out += buf;
          break;
        case RegType::Binary:
          out += "hex:";
          for (size_t i = 0; i < value.data.size(); ++i) {
            // Bytes go comma-separated on one line, as in hex:01,2a, with no continuation lines.
            std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", value.data[i]);
            out += buf;
          }
          break;
      }
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

// Holds the hive's lock file for the duration of one read or read-modify-write.
class HiveLock {
 public:
  explicit HiveLock(Hive hive) {
    // When the base folder is also missing, both it and the registry folder are created, each
    // private to the user; deeper missing levels are not.
    std::string folder = Folder();
    // A fresh account may lack the configuration folder itself.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT) {
      ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
      ::mkdir(folder.c_str(), 0700);
    }
    const std::string lockFile = folder + "/" + HiveName(hive) + ".lock";
    m_lock = FileDescriptor(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // flock blocks until any other holder closes its descriptor.
    if (m_lock) ::flock(m_lock.get(), LOCK_EX);
  }

 private:
  FileDescriptor m_lock;  // closing it releases the lock
};

HiveData Load(Hive hive) {
  std::string content;
  // A missing or unreadable file parses as an empty hive.
  if (FileHandle f{std::fopen(RegistryFile(hive).c_str(), "rb")}) {
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) content.append(buf, n);
  }
  return Parse(content, hive);
}

bool Save(Hive hive, const HiveData& data) {
  FilePlacement placement;
  if (!placement.BeginNative(RegistryFile(hive))) return false;
  const std::string text = Serialise(data, hive);
  // A short write returns false before Finish is reached.
  if (std::fwrite(text.data(), 1, text.size(), placement.File()) != text.size()) return false;
  return placement.Finish();
}

}  // namespace

RegValue RegValue::FromText(const std::u16string& text) {
  RegValue v;
  v.type = RegType::String;
  for (char16_t c : text) {
    // Each UTF-16 unit goes low byte first and two zero bytes end the text: "Hi" becomes 48 00 69
    // 00 00 00.
    v.data.push_back(static_cast<uint8_t>(c & 0xFF));
    v.data.push_back(static_cast<uint8_t>(c >> 8));
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

RegValue RegValue::FromDword(uint32_t value) {
  RegValue v;
  v.type = RegType::Dword;
  // Stored little-endian: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return v;
}

RegValue RegValue::FromBinary(const std::vector<uint8_t>& bytes) {
  RegValue v;
  v.type = RegType::Binary;
  v.data = bytes;
  return v;
}

std::u16string RegValue::Text() const {
  std::u16string text;
  // Decoding stops at the first zero unit or when fewer than two bytes remain.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

uint32_t RegValue::Dword() const {
  uint32_t v = 0;
  // Missing high bytes read as zero, so the two bytes 1A 00 give 26.
  for (size_t i = 0; i < 4 && i < data.size(); ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
  return v;
}

std::string RegistryFile(Hive hive) {
  return Folder() + "/" + HiveName(hive) + ".reg";
}

bool RegKeyExists(Hive hive, const std::string& keyPath) {
  HiveLock lock(hive);
  HiveData data = Load(hive);
  std::string folded = Fold(NormaliseKey(keyPath));
  // A key counts as present when any stored key lies below it: storing only Software\A\B makes
  // Software\A exist too.
  for (const auto& [path, key] : data.keys) {
    if (path == folded || path.rfind(folded + "\\", 0) == 0) return true;
  }
  return false;
}

bool RegReadValue(Hive hive, const std::string& keyPath, const std::string& name, RegValue* value) {
  HiveLock lock(hive);
  HiveData data = Load(hive);
  auto key = data.keys.find(Fold(NormaliseKey(keyPath)));
  if (key == data.keys.end()) return false;
  auto v = key->second.values.find(Fold(Cp936ToUtf8(name)));
  if (v == key->second.values.end()) return false;
  *value = v->second.second;
  return true;
}

bool RegWriteValue(Hive hive, const std::string& keyPath, const std::string& name, const RegValue& value) {
  HiveLock lock(hive);
  HiveData data = Load(hive);
  std::string path = NormaliseKey(keyPath);
  Key& key = data.keys[Fold(path)];
  // A new key takes the caller's spelling; an existing key keeps its first.
  if (key.name.empty()) key.name = path;
  std::string utf8Name = Cp936ToUtf8(name);
  key.values[Fold(utf8Name)] = {utf8Name, value};
  // Saving happens while the lock is still held, so no other process writes between this Load and
  // Save.
  return Save(hive, data);
}

bool RegDeleteValue(Hive hive, const std::string& keyPath, const std::string& name) {
  HiveLock lock(hive);
  HiveData data = Load(hive);
  auto key = data.keys.find(Fold(NormaliseKey(keyPath)));
  // Returns false without rewriting the file when the key or value is absent; the key stays even
  // after its last value goes.
  if (key == data.keys.end() || key->second.values.erase(Fold(Cp936ToUtf8(name))) == 0) return false;
  return Save(hive, data);
}

std::vector<std::string> RegListSubkeys(Hive hive, const std::string& keyPath) {
  HiveLock lock(hive);
  HiveData data = Load(hive);
  std::string parent = Fold(NormaliseKey(keyPath));
  std::set<std::string> seen;
  std::vector<std::string> names;
  // Matching uses the folded path, but the next component is cut from the stored spelling, which
  // has the same length because folding changes only case.
  for (const auto& [folded, key] : data.keys) {
    if (folded.size() <= parent.size() + 1 || folded.compare(0, parent.size(), parent) != 0 ||
        folded[parent.size()] != '\\') {
      continue;
    }
    std::string rest = key.name.substr(parent.size() + 1);
    rest = rest.substr(0, rest.find('\\'));
    // Deeper keys add their first component once, so Software\A\B and Software\A\C give one A;
    // names come back in folded-path order.
    if (seen.insert(Fold(rest)).second) names.push_back(Utf8ToCp936(rest));
  }
  return names;
}

}  // namespace platform
