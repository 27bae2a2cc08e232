// A private-profile INI file read once, answering lookups exactly as the platform's profile
// functions would on the same file (names without regard to ASCII case, first key wins, blanks
// trimmed, one pair of quotes removed, ";" comment lines, results cut to the buffer size less
// one). A patch description of thousands of files is parsed once instead of once per key; the
// profile functions themselves read through it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class ProfileSnapshot {
 public:
  // False when the file cannot be read; lookups then give their defaults.
  bool Load(const std::string& path);
  // Parses INI text already in memory.
  void LoadText(const std::string& content);

  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                        size_t bufferSize) const;
  int GetInt(const std::string& section, const std::string& key, int defaultValue) const;

  // The largest n for which the section holds a key "<prefix><n>" (n in decimal as "%d" writes
  // it), or -1; keyCount, when given, receives how many such keys the section holds. Bounds a
  // count a description gives for such keys.
  int HighestIndexedKey(const std::string& section, const std::string& prefix, int* keyCount = nullptr) const;
  // The n for which the file holds a section "<prefix><n>" (n in decimal as "%d" writes it), in
  // increasing order: a count of such sections is walked over these alone, whatever it says.
  std::vector<int> IndexedSections(const std::string& prefix) const;

 private:
  const std::string* Find(const std::string& section, const std::string& key) const;

  // Folded section name -> folded key -> value of the key's first appearance.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_sections;
};

}  // namespace platform
