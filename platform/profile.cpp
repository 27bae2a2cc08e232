/*
 * Implements the profile functions over INI files. Reads go through a ProfileSnapshot loaded from
 * the file or from decoded text. The one writer edits the file as a list of lines, so everything
 * it does not touch keeps its place. Between ReadWide, SplitLines, Store, JoinLines and WriteWide,
 * in that order, texts travel as UTF-8. Wide files are decoded on the way in and always written
 * back as UTF-16LE with a byte-order mark, so a code page 936 file changes encoding on its first
 * wide write.
 */
#include "platform/profile.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/durable_file.h"
#include "platform/files.h"
#include "platform/profile_snapshot.h"

namespace platform {
namespace {

// The INI text is handled as lines of bytes; names compare with ASCII case folding only,
// which is safe for both code page 936 and UTF-8 texts.
struct IniText {
  // One entry per line with its line ending removed; a final newline adds no empty entry.
  std::vector<std::string> lines;
  // Ending used when joining the lines back, kept as the file's own so a rewrite does not change
  // every line.
  std::string newline = "\r\n";
};

// Strips only spaces, tabs, CR and LF from both ends; an all-blank text becomes empty.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

// Texts of different lengths never match; apart from A-Z, every byte must be equal.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

IniText SplitLines(const std::string& content) {
  IniText ini;
  // LF is chosen only when the text has a bare LF and no CRLF anywhere; a text with no LF at all,
  // an empty one included, keeps CRLF.
  if (content.find("\r\n") == std::string::npos && content.find('\n') != std::string::npos) ini.newline = "\n";
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(line);
    // For "a\r\nb" the lines are "a" and "b"; for "a\n\n" they are "a" and "", because the loop
    // stops once start reaches the end.
    start = end + 1;
  }
  return ini;
}

// Section name when the line is a section header.
std::optional<std::string> SectionOf(const std::string& line) {
  std::string t = Trim(line);
  // Text after the closing bracket is ignored, so "[Main] ;x" names Main; a line with '[' but no
  // ']' is not a header.
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

bool KeyValueOf(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  // Comment lines and lines without '=' yield no key; the value keeps any quotes, unlike
  // ProfileSnapshot's reading.
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

void Store(IniText* ini, const std::string& section, const std::string& key, const std::string& value) {
  std::string sectionName = Trim(section), keyName = Trim(key);
  // inSection follows the most recent header, so a section that appears twice is searched in both
  // parts, and a new key lands in its last part.
  bool inSection = false;
  size_t sectionEnd = std::string::npos;  // index after the last line of the matching section
  for (size_t i = 0; i < ini->lines.size(); ++i) {
    if (auto s = SectionOf(ini->lines[i])) {
      inSection = EqualNoCase(*s, sectionName);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    std::string k, v;
    // The first matching key is rewritten in place with the caller's spelling of the name; the
    // value is written as given, without adding quotes.
    if (KeyValueOf(ini->lines[i], &k, &v) && EqualNoCase(k, keyName)) {
      ini->lines[i] = keyName + "=" + value;
      return;
    }
    // Only non-blank lines, comments included, move the insertion point, so a new key goes before
    // the blank lines between sections: in ["[A]","x=1","","[B]"], adding y to A inserts its line
    // at index 2.
    if (!Trim(ini->lines[i]).empty()) sectionEnd = i + 1;
  }
  // With no matching header at all, the section and key are appended at the end of the file.
  if (sectionEnd == std::string::npos) {
    ini->lines.push_back("[" + sectionName + "]");
    ini->lines.push_back(keyName + "=" + value);
    return;
  }
  ini->lines.insert(ini->lines.begin() + static_cast<long>(sectionEnd), keyName + "=" + value);
}

bool ReadAll(const std::string& file, std::string* content) {
  // Binary mode lets CR bytes and the byte-order mark reach callers unchanged; false only when the
  // file cannot be opened.
  FileHandle f = OpenFile(file, "rb");
  if (!f) return false;
  char buf[8192];
  size_t n;
  content->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) content->append(buf, n);
  return true;
}

bool WriteAll(const std::string& file, const std::string& content) {
  // A reader never sees half a file, and a crash never leaves one.
  return PlaceFile(file, content.data(), content.size());
}

std::string JoinLines(const IniText& ini) {
  std::string out;
  // Every line, the last included, gets the ending, so a file without a final newline gains one on
  // rewrite.
  for (const std::string& line : ini.lines) out += line + ini.newline;
  return out;
}

// Wide files: UTF-16LE with a byte-order mark, or code page 936 without; handled internally as UTF-8.
bool ReadWide(const std::u16string& file, std::string* utf8) {
  std::string raw;
  // The path is opened through its code page 936 form.
  if (!ReadAll(Utf16ToCp936(file), &raw)) return false;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    std::u16string text;
    // After the two-byte mark, bytes pair up little-endian: FF FE 41 00 gives "A"; an odd last
    // byte is dropped.
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
    }
    *utf8 = Utf16ToUtf8(text);
  } else {
    *utf8 = Cp936ToUtf8(raw);
  }
  return true;
}

bool WriteWide(const std::u16string& file, const std::string& utf8) {
  std::u16string text = Utf8ToUtf16(utf8);
  // The mark is always written, whatever encoding the file had before.
  std::string raw("\xFF\xFE", 2);
  for (char16_t c : text) {
    raw += static_cast<char>(c & 0xFF);
    raw += static_cast<char>(c >> 8);
  }
  return WriteAll(Utf16ToCp936(file), raw);
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& file, size_t bufferSize) {
  // A failed Load leaves the snapshot empty, so the lookup gives the default cut to the buffer
  // size.
  ProfileSnapshot snapshot;
  snapshot.Load(file);
  return snapshot.GetString(section, key, defaultValue, bufferSize);
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& file) {
  ProfileSnapshot snapshot;
  if (!snapshot.Load(file)) return defaultValue;
  return snapshot.GetInt(section, key, defaultValue);
}

int GetProfileIntW(const std::u16string& section, const std::u16string& key, int defaultValue,
                   const std::u16string& file) {
  std::string content;
  if (!ReadWide(file, &content)) return defaultValue;
  ProfileSnapshot snapshot;
  snapshot.LoadText(content);
  return snapshot.GetInt(Utf16ToUtf8(section), Utf16ToUtf8(key), defaultValue);
}

bool WriteProfileStringW(const std::u16string& section, const std::u16string& key, const std::u16string& value,
                         const std::u16string& file) {
  std::string content;
  // A file that cannot be read counts as empty, so the write creates the section and key in a new
  // file.
  ReadWide(file, &content);
  IniText ini = SplitLines(content);
  Store(&ini, Utf16ToUtf8(section), Utf16ToUtf8(key), Utf16ToUtf8(value));
  return WriteWide(file, JoinLines(ini));
}

}  // namespace platform
