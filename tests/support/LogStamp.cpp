/*
 * Checks the [dd_hh:mm:ss] stamp at the start of a run-log line against a window of clock
 * readings, and picks out the line of a text that holds a given part. Stamps and readings are both
 * reduced to seconds since the start of a month, so month and year play no part in the comparison.
 */
#include "LogStamp.h"

#include <cstdio>
#include <regex>

namespace qmtest {
namespace {

// Seconds since the start of the month: a stamp names no month.
long SecondOfMonth(int day, int hour, int minute, int second) {
  // Example: day 5 at 07:08:09 gives ((5*24+7)*60+8)*60+9 = 457689.
  return ((static_cast<long>(day) * 24 + hour) * 60 + minute) * 60 + second;
}

long SecondOfMonth(const platform::LocalTime& t) {
  return SecondOfMonth(t.day, t.hour, t.minute, t.second);
}

std::string Text(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d_%02d:%02d:%02d", t.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace

::testing::AssertionResult StampBetween(const std::string& line, const platform::LocalTime& before,
                                        const platform::LocalTime& after) {
  std::smatch match;
  if (!std::regex_search(line, match, std::regex(R"(^\[(\d\d)_(\d\d):(\d\d):(\d\d)\]: )"))) {
    return ::testing::AssertionFailure() << "no stamp [dd_hh:mm:ss] at the start of \"" << line << "\"";
  }
  const long stamp = SecondOfMonth(std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]));
  const long first = SecondOfMonth(before);
  const long last = SecondOfMonth(after);
  // Across the turn of a month the window wraps.
  const bool inside = first <= last ? (first <= stamp && stamp <= last) : (stamp >= first || stamp <= last);
  if (inside) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stamp [" << match[1] << "_" << match[2] << ":" << match[3] << ":" << match[4]
                                       << "] is not between " << Text(before) << " and " << Text(after)
                                       << " (day_hour:minute:second)";
}

std::string LineWith(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  if (at == std::string::npos) return "";
  const size_t begin = text.rfind('\n', at);
  const size_t start = begin == std::string::npos ? 0 : begin + 1;
  const size_t end = text.find('\n', at);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace qmtest
