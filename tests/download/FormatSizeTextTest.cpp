/*
 * Checks the unit boundaries of FormatSizeText: plain bytes below 1024, then K, M, G and T with
 * one decimal.
 */
#include <gtest/gtest.h>

#include "download/FormatSizeText.h"

namespace {

TEST(FormatSizeText, PicksTheUnitByMagnitude) {
  struct Case {
    int64_t bytes;
    const char* text;
  };
  // Values just under the next step show as 1024.0 of the smaller unit: 1048575 gives 1024.0K, not
  // 1.0M.
  const Case cases[] = {
      {-1, "-1"},
      {0, "0"},
      {512, "512"},
      {1023, "1023"},
      {1024, "1.0K"},
      {1536, "1.5K"},
      {1048575, "1024.0K"},
      {1048576, "1.0M"},
      {1073741823, "1024.0M"},
      {1073741824, "1.0G"},
      {(int64_t{1} << 40) - 1, "1024.0G"},
      {int64_t{3} << 39, "1.5T"},
      {int64_t{1} << 40, "1.0T"},
      {int64_t{5} << 40, "5.0T"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
