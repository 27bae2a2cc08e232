// Conversions between the system's narrow texts (code page 936), UTF-8 and UTF-16.
// Narrow strings stay code page 936 bytes inside the system; the OS sees UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Bytes that cannot be converted become '?' so that a conversion never fails.
std::string Cp936ToUtf8(std::string_view text);
std::string Utf8ToCp936(std::string_view text);
std::u16string Cp936ToUtf16(std::string_view text);
std::string Utf16ToCp936(std::u16string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Strict conversions for names that must arrive exactly: false when the text is not valid in its
// code page or has a character the other one cannot represent.
bool Utf8ToCp936Exact(std::string_view text, std::string* out);
bool Cp936ToUtf8Exact(std::string_view text, std::string* out);

}  // namespace platform
