/*
 * Parses INI text once into a two-level map of folded section and key names, then answers string,
 * integer and indexed-name lookups from that map without rereading the file. Load reads the file
 * and hands its bytes to LoadText. Both clear earlier contents first, so a snapshot reflects only
 * the last text loaded. Lookups trim and fold their arguments the way the parser treated the file,
 * which is what lets names match without regard to ASCII case.
 */
#include "platform/profile_snapshot.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"

namespace platform {
namespace {

// The profile functions trim only these four.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

// Only A-Z are lowered, so multibyte characters keep their bytes in code page 936 and UTF-8 alike.
std::string Fold(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string Unquote(std::string v) {
  // Only a matching pair at both ends is removed; a value opened with one kind of quote and closed
  // with the other stays as it is.
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\''))) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

// Leading decimal digits with an optional sign, wrapping like a 32-bit profile integer.
int ParseProfileInt(const std::string& v) {
  size_t i = 0;
  bool negative = false;
  // A sign without digits gives 0, as does a value with no leading digits.
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    // The magnitude saturates at 0xFFFFFFFF, so the long long cannot overflow on long digit runs.
    if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;
  }
  // The result wraps through 32 bits: "4294967295" and any larger number give -1, "-5" gives -5
  // and "12abc" gives 12.
  return static_cast<int>(static_cast<unsigned int>(negative ? -n : n));
}

}  // namespace

bool ProfileSnapshot::Load(const std::string& path) {
  // Cleared before opening, so a missing file leaves an empty snapshot rather than the previous
  // one.
  m_sections.clear();
  std::string content;
  {
    platform::FileHandle f = platform::OpenFile(path, "rb");
    if (!f) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) content.append(chunk, n);
  }
  LoadText(content);
  return true;
}

void ProfileSnapshot::LoadText(const std::string& content) {
  m_sections.clear();
  std::unordered_map<std::string, std::string>* current = nullptr;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    // Each line is trimmed before any test, so indented headers, keys and comments are recognised
    // and the CR of CRLF endings is dropped.
    std::string line = Trim(content.substr(start, end - start));
    start = end + 1;
    // A line starting with '[' but lacking ']' is not a header and may still be read as a key when
    // it contains '='.
    if (line.size() >= 2 && line[0] == '[') {
      size_t close = line.find(']');
      if (close != std::string::npos) {
        // A repeated section continues the first: a key's first appearance still wins.
        current = &m_sections[Fold(Trim(line.substr(1, close - 1)))];
        continue;
      }
    }
    // Keys before the first header belong to no section and are dropped.
    if (!current || line.empty() || line[0] == ';') continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // emplace leaves an existing key untouched, which is how the first appearance wins; trimming
    // happens before unquoting, so blanks inside the quotes survive.
    current->emplace(Fold(Trim(line.substr(0, equals))), Unquote(Trim(line.substr(equals + 1))));
  }
}

const std::string* ProfileSnapshot::Find(const std::string& section, const std::string& key) const {
  auto s = m_sections.find(Fold(Trim(section)));
  if (s == m_sections.end()) return nullptr;
  auto k = s->second.find(Fold(Trim(key)));
  return k == s->second.end() ? nullptr : &k->second;
}

std::string ProfileSnapshot::GetString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue, size_t bufferSize) const {
  // A zero-size buffer holds not even the terminator, so the result is empty even when the key
  // exists.
  if (bufferSize == 0) return std::string();
  const std::string* found = Find(section, key);
  std::string value = found ? *found : defaultValue;
  // The default is cut the same way: bufferSize 4 turns "hello" into "hel".
  if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
  return value;
}

int ProfileSnapshot::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
  const std::string* found = Find(section, key);
  return found ? ParseProfileInt(*found) : defaultValue;
}

namespace {

// n when text is "<prefix><n>" with n as "%d" writes a non-negative int, else -1.
long long IndexAfterPrefix(const std::string& text, const std::string& foldedPrefix) {
  // The text is a folded section name. At least one digit must follow the prefix: with prefix
  // "file", "file12" gives 12, while "file", "file012" and "file1a" give -1.
  if (text.size() <= foldedPrefix.size() || text.compare(0, foldedPrefix.size(), foldedPrefix) != 0) return -1;
  std::string digits = text.substr(foldedPrefix.size());
  // Ten digits keep stoll in range, and refusing leading zeros leaves one spelling per number; "0"
  // alone passes.
  if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return -1;
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  long long n = std::stoll(digits);
  // Values above 2147483647 are refused, so the int cast in callers stays in range.
  return n > 0x7FFFFFFF ? -1 : n;
}

}  // namespace

std::vector<int> ProfileSnapshot::IndexedSections(const std::string& prefix) const {
  const std::string folded = Fold(prefix);
  std::vector<int> indexes;
  for (const auto& section : m_sections) {
    long long n = IndexAfterPrefix(section.first, folded);
    if (n >= 0) indexes.push_back(static_cast<int>(n));
  }
  // The map's order is unspecified, so sorting gives an increasing order; folded names are unique
  // and each n has one spelling, so no index repeats.
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

int ProfileSnapshot::HighestIndexedKey(const std::string& section, const std::string& prefix, int* keyCount) const {
  // keyCount is zeroed first, so a missing section reports 0 keys along with -1.
  if (keyCount) *keyCount = 0;
  auto s = m_sections.find(Fold(Trim(section)));
  if (s == m_sections.end()) return -1;
  // The prefix is folded but not trimmed, while the section name is both.
  const std::string folded = Fold(prefix);
  int highest = -1;
  for (const auto& entry : s->second) {
    const std::string& key = entry.first;
    if (key.size() <= folded.size() || key.compare(0, folded.size(), folded) != 0) continue;
    std::string digits = key.substr(folded.size());
    // The spelling rules match IndexAfterPrefix, so keyCount counts distinct values of n.
    if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) continue;
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    long long n = std::stoll(digits);
    if (n > 0x7FFFFFFF) continue;
    if (keyCount) ++*keyCount;
    if (n > highest) highest = static_cast<int>(n);
  }
  return highest;
}

}  // namespace platform
