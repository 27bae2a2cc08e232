// The launcher's own INI reader, used for the file list of the game information file.
// Grammar: one item per line, blanks around items trimmed; "#" starts a comment (a whole
// comment line, or a right-hand comment after the content); "[name]" opens a section;
// "key=value" is an entry of the current section. Entries before the first section line
// belong to the section with the empty name. Names and keys are case-sensitive.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class IniReader {
 public:
  // Result codes of Load, GetValue and GetInt.
  enum Result {
    kOk = 0,
    kNoClosingBracket = 2,    // "no matched ] found"
    kEmptySectionName = 3,    // "section name is empty"
    kSectionExists = 4,       // "section " + name + "already exist"
    kEntryWithoutEquals = 5,  // "parse line failed:" + content
    kOpenFailed = 6,          // "open" + path + " file failed"
    kKeyNotFound = 8,         // "not find the key " + key
    kSectionNotFound = 9,     // "not find the section " + section
  };

  struct Entry {
    std::string key;
    std::string value;
    std::string comment;       // the comment lines (and empty lines) that preceded it
    std::string rightComment;  // after "#" on its own line
  };

  struct Section {
    std::string name;
    std::string comment;
    std::string rightComment;
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> firstIndexOfKey;  // lookups find the first entry of a key
  };

  IniReader();

  // Reads the file; at the first error stops and returns its code, keeping what was read so far.
  int Load(const std::string& path);
  // On kOk sets value and comment; otherwise leaves them as they were.
  int GetValue(const std::string& section, const std::string& key, std::string& value, std::string& comment);
  // Sets number to the leading decimal integer of the value (atoi), or 0 when not found.
  int GetInt(const std::string& section, const std::string& key, int& number);

  const std::string& GetErrMsg() const { return m_strErrMsg; }
  const std::string& GetPath() const { return m_strPath; }
  const std::vector<Section>& GetSections() const { return m_sections; }
  void Clear();

 private:
  int Fail(int code, const std::string& text);
  const Section* FindSection(const std::string& name) const;
  int ParseLine(const std::string& rawLine, std::string& pendingComment);

  std::vector<Section> m_sections;
  std::string m_strPath;
  std::string m_strCommentDelimiter;
  std::string m_strErrMsg;
};
