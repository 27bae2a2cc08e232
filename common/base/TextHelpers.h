// Text helpers: blanks, comma lists, separators, code page 936 to UTF-8 and URL encoding.
#pragma once

#include <string>
#include <vector>

// Removes every space, tab, carriage return and line feed.
void RemoveBlanks(std::string& text);
// Splits at every ","; keeps the non-empty pieces; returns their number.
int SplitCommaList(const std::string& text, std::vector<std::string>& pieces);
// "\\" to "/", leaving both bytes of a two-byte character (lead byte above 128, not 255) alone.
std::string ToForwardSlashes(const std::string& text);
// Code page 936 to UTF-8 through UTF-16, one unit at a time (surrogate halves are not combined).
// Oversized input gives "<ERR_MEMORY>". Uses process-wide buffers: one thread at a time.
std::string GbkToUtf8(const std::string& text);
// Percent-encodes a URL after the slash that ends its host (see the .cpp).
std::string UrlEncodeFileName(const std::string& url);

std::string WideToAnsi(const std::u16string& text);
std::u16string AnsiToWide(const std::string& text);
