// The C runtime's text conventions the description formats rely on, with defined behaviour.
#pragma once

#include <string>
#include <vector>

namespace runtime_text {

// atoi: optional blanks, an optional sign and decimal digits; 0 when there are none.
// Out-of-range values saturate at INT_MIN / INT_MAX instead of being undefined.
int Atoi(const std::string& text);

// strtok over the delimiter: runs of delimiters separate tokens, so empty fields disappear and
// leading and trailing delimiters are skipped. Blanks stay part of the tokens.
std::vector<std::string> SplitTokens(const std::string& text, char delimiter);

// Blanks the C runtime's isspace knows: space, tab, line feed, vertical tab, form feed, return.
std::string TrimSpace(const std::string& text);

}  // namespace runtime_text
