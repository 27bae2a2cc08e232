// Splitting download URLs: canonical form, scheme numbers, ports and limits.
#include <gtest/gtest.h>

#include <string>

#include "download/dariziv/UrlParts.h"

namespace {

TEST(UrlPartsTest, SplitsCanonicalisedUrls) {
  struct Case {
    std::string url;
    int scheme;
    std::string host;
    uint16_t port;
    std::string path;
  };
  // Expected results per case: the scheme number (-1 for an unknown scheme), the scheme's default
  // port when none is given, IPv6 brackets stripped, and a canonical path where an empty path
  // becomes "/", spaces and high bytes are %-escaped, and dot segments are removed.
  const Case cases[] = {
      {"http://127.0.0.1:8080/GH/PCOB/patch_12.zip?rand=123", 3, "127.0.0.1", 8080, "/GH/PCOB/patch_12.zip?rand=123"},
      {"http://update.example.com", 3, "update.example.com", 80, "/"},
      {"http://h/a b.zip", 3, "h", 80, "/a%20b.zip"},
      {"http://h/x/../y/./z.ini", 3, "h", 80, "/y/z.ini"},
      {"http://h/\xb2\xb9.zip", 3, "h", 80, "/%b2%b9.zip"},  // code page 936 bytes are escaped
      {"https://h/a", 4, "h", 443, "/a"},
      {"ftp://h/a", 1, "h", 21, "/a"},
      {"http://[::1]:81/a", 3, "::1", 81, "/a"},
      {"gemini://h/a", -1, "h", 80, "/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    DARIZIV::UrlParts parts;
    ASSERT_TRUE(DARIZIV::ParseUrl(c.url, &parts));
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
  }
}

TEST(UrlPartsTest, RefusesWhatCannotBeParsedOrIsTooLong) {
  DARIZIV::UrlParts parts;
  // Refused inputs are an empty string, no scheme, no host, a 300-character host, and a
  // 2100-character path.
  for (const std::string& url : {std::string(""), std::string("not a url"), std::string("http://"),
                                 "http://" + std::string(300, 'h') + "/a", "http://h/" + std::string(2100, 'p')}) {
    // The trace is limited to the first 40 characters so long cases stay readable.
    SCOPED_TRACE(url.substr(0, 40));
    EXPECT_FALSE(DARIZIV::ParseUrl(url, &parts));
  }
}

}  // namespace
