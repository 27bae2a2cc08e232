// Private-profile INI files: the documented behaviour of the classic profile functions.
// Section and key names compare without regard to ASCII case; blanks around names and values
// are trimmed; one pair of surrounding quotes is removed from a value; ";" starts a comment line.
#pragma once

#include <string>

namespace platform {

// Narrow variants: the file and all texts are code page 936.
// The result holds at most bufferSize - 1 bytes; a missing file, section or key gives the default.
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& file, size_t bufferSize);
// Leading decimal digits with an optional sign; a key that is present but not a number gives 0.
int GetProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& file);

// Wide variants: texts are UTF-16; the file is UTF-16LE with a byte-order mark when this
// layer creates it, and a file without the mark is read as code page 936.
int GetProfileIntW(const std::u16string& section, const std::u16string& key, int defaultValue,
                   const std::u16string& file);
// Writes (or adds) the key, keeping the rest of the file as it was.
bool WriteProfileStringW(const std::u16string& section, const std::u16string& key, const std::u16string& value,
                         const std::u16string& file);

}  // namespace platform
