// A private folder for the fuzz targets whose parsers write files. Every input runs in an empty
// work folder that is the current directory; the temporary folder and the home folder point
// inside it. Anything that appears beside the work folder, or in it under a name the target did
// not allow, means a parser wrote outside the folder it was given: the target then aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace qmfuzz {

class Sandbox {
 public:
  // Made on first use below $TMPDIR (or /tmp) and removed when the process exits normally.
  static Sandbox& Instance();

  // Empties the work folder (keeping only an empty "tmp" folder, the temporary folder).
  void Reset();
  // Writes bytes to a file below the work folder (an OS path relative to it); creates folders.
  void WriteFile(const std::string& relative, const uint8_t* data, size_t size) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Aborts unless the work folder is the only entry of the sandbox and every entry of the work
  // folder is named in allowed ("tmp" and the run log are always allowed).
  void CheckContained(std::initializer_list<const char*> allowed) const;

  const std::string& root() const { return m_root; }
  const std::string& work() const { return m_work; }

 private:
  Sandbox();
  std::string m_root;
  std::string m_work;
};

// Prints the reason and aborts, so that libFuzzer keeps the input that led here.
[[noreturn]] void Fail(const std::string& reason);

}  // namespace qmfuzz
