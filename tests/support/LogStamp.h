// The time stamp "[dd_hh:mm:ss]: " that starts every run-log line, checked against the clock:
// a stamp with its fields in another order (or from another moment) names a time outside the
// one the line was written in.
//
//   platform::LocalTime before = platform::Now();
//   WriteLaunchLog("...");
//   EXPECT_TRUE(qmtest::StampBetween(firstLine, before, platform::Now()));
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace qmtest {

// Success when the line starts with a stamp naming a second from before to after (inclusive).
::testing::AssertionResult StampBetween(const std::string& line, const platform::LocalTime& before,
                                        const platform::LocalTime& after);

// The first line of text that contains part, without its line end; "" when none does.
std::string LineWith(const std::string& text, const std::string& part);

}  // namespace qmtest
