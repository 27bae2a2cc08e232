/*
 * Parses an INI file into sections of ordered entries, keeping the comment lines before each item
 * and the comment after it on its line. Load reads the whole file, splits it at '\n' and feeds
 * each line to ParseLine. ParseLine carries the pending comment text from line to line and appends
 * to the last section. Lookups go through FindSection and each section's first-index map. Every
 * error stores its text through Fail and returns a Result code.
 */
#include "patch/IniReader.h"

#include <cstdio>

#include "patch/RuntimeText.h"
#include "platform/files.h"

using runtime_text::TrimSpace;

IniReader::IniReader() : m_strCommentDelimiter("#") {}

void IniReader::Clear() {
  m_sections.clear();
  m_strPath.clear();
}

int IniReader::Fail(int code, const std::string& text) {
  m_strErrMsg = text;
  return code;
}

int IniReader::Load(const std::string& path) {
  Clear();
  m_strPath = path;
  std::string content;
  {
    platform::FileHandle f = platform::OpenFile(path, "rb");
    if (!f) return Fail(kOpenFailed, "open" + path + " file failed");
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) content.append(chunk, n);
  }

  // Entries that come before any section line land in this unnamed section. ParseLine relies on
  // m_sections never being empty when it calls back().
  m_sections.push_back(Section());
  std::string pendingComment;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    // A last line without '\n' is still parsed. A file ending in '\n' gives no extra empty line,
    // because start then equals the size and the loop stops.
    int result = ParseLine(content.substr(start, end - start), pendingComment);
    if (result != kOk) return result;
    start = end + 1;
  }
  return kOk;
}

int IniReader::ParseLine(const std::string& rawLine, std::string& pendingComment) {
  std::string line = TrimSpace(rawLine);
  // A blank line becomes a line break in the comment that the next section or entry takes over.
  if (line.empty()) {
    pendingComment += "\n";
    return kOk;
  }
  if (line.compare(0, m_strCommentDelimiter.size(), m_strCommentDelimiter) == 0) {
    pendingComment += line + "\n";
    return kOk;
  }
  std::string content = line, rightComment;
  size_t hash = line.find(m_strCommentDelimiter);
  if (hash != std::string::npos) {
    content = TrimSpace(line.substr(0, hash));
    rightComment = TrimSpace(line.substr(hash + m_strCommentDelimiter.size()));
  }

  if (!content.empty() && content[0] == '[') {
    size_t close = content.find(']');
    if (close == std::string::npos) return Fail(kNoClosingBracket, "no matched ] found");
    // Only "[]" is caught here. "[ ]" trims to the empty name, which matches the unnamed first
    // section and so fails as kSectionExists.
    if (close == 1) return Fail(kEmptySectionName, "section name is empty");
    std::string name = TrimSpace(content.substr(1, close - 1));
    if (FindSection(name)) return Fail(kSectionExists, "section " + name + "already exist");
    Section section;
    section.name = name;
    section.comment = pendingComment;
    section.rightComment = rightComment;
    m_sections.push_back(std::move(section));
  } else {
    size_t equals = content.find('=');
    if (equals == std::string::npos) return Fail(kEntryWithoutEquals, "parse line failed:" + content);
    Section& current = m_sections.back();
    Entry entry;
    entry.key = TrimSpace(content.substr(0, equals));
    entry.value = TrimSpace(content.substr(equals + 1));
    entry.comment = pendingComment;
    entry.rightComment = rightComment;
    // emplace does nothing when the key is already present. A repeated key is still kept in
    // entries, but lookups return its first value; for example, a=1 then a=2 gives 1.
    current.firstIndexOfKey.emplace(entry.key, current.entries.size());  // keeps an earlier entry
    current.entries.push_back(std::move(entry));
  }
  // Comments are attached to one item only; a comment block at the end of the file belongs to
  // nothing.
  pendingComment.clear();
  return kOk;
}

const IniReader::Section* IniReader::FindSection(const std::string& name) const {
  for (const Section& section : m_sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

int IniReader::GetValue(const std::string& section, const std::string& key, std::string& value, std::string& comment) {
  const Section* found = FindSection(section);
  if (!found) return Fail(kSectionNotFound, "not find the section " + section);
  auto it = found->firstIndexOfKey.find(key);
  if (it == found->firstIndexOfKey.end()) return Fail(kKeyNotFound, "not find the key " + key);
  value = found->entries[it->second].value;
  comment = found->entries[it->second].comment;
  return kOk;
}

int IniReader::GetInt(const std::string& section, const std::string& key, int& number) {
  std::string value, comment;
  int result = GetValue(section, key, value, comment);
  number = result == kOk ? runtime_text::Atoi(value) : 0;
  return result;
}
