// A fresh folder for one test, removed afterwards, and small file utilities for tests.
#pragma once

#include <string>

namespace qmtest {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return m_path; }  // an OS path (UTF-8)
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Changes the current directory for the lifetime of the object.
class ChangeDir {
 public:
  explicit ChangeDir(const std::string& path);
  ~ChangeDir();

 private:
  std::string m_previous;
};

void WriteFile(const std::string& osPath, const std::string& bytes);
std::string ReadFile(const std::string& osPath);
bool Exists(const std::string& osPath);
// The folder that holds the built programs.
std::string BinDir();
std::string SourceDir();

}  // namespace qmtest
