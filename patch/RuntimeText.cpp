/*
 * Reimplements atoi, strtok-style splitting and isspace trimming over std::string. IsSpace matches
 * the six blanks of the C locale.
 */
#include "patch/RuntimeText.h"

#include <climits>

namespace runtime_text {
namespace {
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

int Atoi(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    // Clamping at INT_MAX + 1 keeps long digit runs from overflowing long long. It still lets
    // "-2147483648" yield INT_MIN exactly.
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  // For example, "-99999999999" clamps to 2147483648 and returns INT_MIN.
  if (negative) return n > INT_MAX ? INT_MIN : static_cast<int>(-n);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::vector<std::string> SplitTokens(const std::string& text, char delimiter) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == delimiter) ++i;
    if (i == text.size()) break;
    size_t end = text.find(delimiter, i);
    if (end == std::string::npos) end = text.size();
    tokens.push_back(text.substr(i, end - i));
    i = end;
  }
  return tokens;
}

std::string TrimSpace(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  // Text made only of blanks returns an empty string.
  return text.substr(b, e - b);
}

}  // namespace runtime_text
