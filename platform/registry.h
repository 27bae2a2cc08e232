// A small typed registry store of the current user and the local machine, persisted as
// "Windows Registry Editor Version 5.00" text, one file per hive below
// $XDG_CONFIG_HOME/qm-registry/. Writes are atomic and serialised between processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

// The system's registry type numbers.
enum class RegType : int32_t { String = 1, Binary = 3, Dword = 4 };

struct RegValue {
  RegType type = RegType::String;
  // String data is UTF-16LE including the terminating zero, as the system stores it;
  // a number is four little-endian bytes.
  std::vector<uint8_t> data;

  static RegValue FromText(const std::u16string& text);
  static RegValue FromDword(uint32_t value);
  static RegValue FromBinary(const std::vector<uint8_t>& bytes);
  std::u16string Text() const;  // a string value's text up to its first zero
  uint32_t Dword() const;
};

// Key paths and value names are code page 936 texts with "\\" separators, compared without
// regard to ASCII case.
bool RegKeyExists(Hive hive, const std::string& keyPath);
bool RegReadValue(Hive hive, const std::string& keyPath, const std::string& name, RegValue* value);
// Creates the key when needed.
bool RegWriteValue(Hive hive, const std::string& keyPath, const std::string& name, const RegValue& value);
bool RegDeleteValue(Hive hive, const std::string& keyPath, const std::string& name);
// Names of the direct subkeys.
std::vector<std::string> RegListSubkeys(Hive hive, const std::string& keyPath);

// The file that holds a hive (an OS path).
std::string RegistryFile(Hive hive);

}  // namespace platform
