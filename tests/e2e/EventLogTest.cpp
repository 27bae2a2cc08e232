// The event log service's reading of an upload body and its store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "tools/eventlog/EventUploadParser.h"
#include "tools/eventlog/SqliteEventStore.h"

namespace {

// A record as the programs build it: 18 fields joined by 0x01, 0x02 inside device and attribution.
std::string Record(const std::string& name, const std::string& parameter, int fields = 18) {
  // The 18 entries end with name and parameter. The device literal is split after each \x02 so the
  // hex escape cannot absorb the letters that follow.
  std::vector<std::string> f = {"2026-12-12 10:00:00",
                                "UNITYPC\x02"
                                "abc\x02"
                                "uuid",
                                "1000000002",
                                "0",
                                "0",
                                "pc",
                                "gclid\x02T1",
                                "0x0",
                                "network",
                                "0",
                                "1000",
                                "v1.8",
                                "",
                                "",
                                "",
                                "bi",
                                name,
                                parameter};
  // A smaller count drops trailing fields, so 17 removes the parameter. A larger count appends
  // empty fields.
  f.resize(static_cast<size_t>(fields));
  std::string record;
  // The separator precedes every field except the first, so 18 fields give 17 separators.
  for (size_t i = 0; i < f.size(); ++i) record += (i ? "\x01" : "") + f[i];
  return record;
}

std::string Body(const std::string& record) {
  // The keys come in the order appkey, type, log. The log value runs unencoded to the end of the
  // body.
  return "appkey=5093712648820&type=adevent&log=" + record;
}

TEST(EventUploadParser, ReadsTheFieldsOfARecordAsSentUnencoded) {
  struct Case {
    std::string body;
    bool ok;
    std::string name, parameter;
  } cases[] = {
      {Body(Record("LE_LauncherStart", "")), true, "LE_LauncherStart", ""},
      // The record is not URL-encoded: "&", "=", "%" and "+" in a parameter stay as they are.
      {Body(Record("LE_GamePatchFail", "a&b=c%20+d")), true, "LE_GamePatchFail", "a&b=c%20+d"},
      {Body(Record("LE_X", "p") + "\x01"
                                  "tail"),
       true, "LE_X", "p\x01tail"},
      {Body(Record("LE_X", "p", 17)), false, "", ""},
      {Body(Record("", "p")), false, "", ""},
      {"type=adevent&appkey=1&log=" + Record("LE_X", ""), false, "", ""},
      {"appkey=1&type=adevent&" + Record("LE_X", ""), false, "", ""},
      {"", false, "", ""},
      // The stores keep text: bytes that are not UTF-8, and NUL bytes, are refused.
      {Body(Record("LE_X", "\xff\xfe")), false, "", ""},
      {Body(Record("LE_X", std::string("a\0b", 3))), false, "", ""},
  };
  for (const Case& c : cases) {
    UploadedEvent event;
    std::string error;
    // On a mismatch the body and the parser's error message are printed.
    ASSERT_EQ(ParseEventUpload(c.body, &event, &error), c.ok) << c.body << ": " << error;
    if (!c.ok) {
      // Every refused body must come with a non-empty reason.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(event.name, c.name);
    EXPECT_EQ(event.parameter, c.parameter);
    EXPECT_EQ(event.appKey, "5093712648820");
    EXPECT_EQ(event.type, "adevent");
    EXPECT_EQ(event.time, "2026-12-12 10:00:00");
    EXPECT_EQ(event.device,
              "UNITYPC\x02"
              "abc\x02"
              "uuid");
    EXPECT_EQ(event.attribution, "gclid\x02T1");
  }
}

// The names are deliberately not alphabetical, so the listed order reflects arrival, not sorting.
TEST(EventStore, KeepsEventsInArrivalOrderAcrossReopening) {
  qmtest::ScratchDir dir;
  const std::string db = dir.path() + "/events.db";
  std::string error;
  {
    SqliteEventStore store;
    // The store closes at the end of this block, so the reopened store below reads what was
    // written to the file.
    ASSERT_TRUE(store.Open(db, false, &error)) << error;
    for (const char* name : {"B_second", "A_first", "C_third"}) {
      UploadedEvent event;
      // The parameter starts with non-ASCII UTF-8 text, which must come back unchanged.
      ASSERT_TRUE(ParseEventUpload(Body(Record(name, std::string("参数 ") + name)), &event, &error));
      ASSERT_TRUE(store.Add(event, &error)) << error;
    }
  }
  SqliteEventStore reopened;
  ASSERT_TRUE(reopened.Open(db, true, &error)) << error;
  std::vector<StoredEvent> events;
  ASSERT_TRUE(reopened.List(&events, &error)) << error;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event.name, "B_second");
  EXPECT_EQ(events[1].event.name, "A_first");
  EXPECT_EQ(events[2].event.name, "C_third");
  EXPECT_EQ(events[2].event.parameter, "参数 C_third");
  EXPECT_EQ(events[0].event.device,
            "UNITYPC\x02"
            "abc\x02"
            "uuid");
  // Ids grow in arrival order.
  EXPECT_LT(events[0].id, events[1].id);
}

}  // namespace
