// qmupdate's console driven by notifications and run log lines: where a procedure stands, the
// words of a failed download, and the publisher's order of versions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Procedure/ProcedureTexts.h"
#include "common/notifications/Notifications.h"
#include "tools/qmpublish/VersionOrder.h"
#include "tools/qmupdate/ConsoleView.h"
#include "tools/qmupdate/ProgressModel.h"
#include "tools/qmupdate/RunLogFacts.h"

namespace {

using qmupdate::Command;
using qmupdate::ProgressModel;

// One notification as the model receives it: the message id and its two parameters.
struct Sent {
  uint32_t message;
  platform::WParam w;
  platform::LParam l;
};

// Sizes travel as text through LParam, such as "1000.000000", so the pointer to the string is
// passed.
platform::LParam Text(const char* text) {
  return reinterpret_cast<platform::LParam>(text);
}

// A two-step patch: each step downloads its package and the engine prepares and copies files.
TEST(ProgressModel, FollowsAPatchChainStepByStep) {
  // FILE_TOTAL passes its count through a pointer to these values, whereas FILE_COUNT and
  // FILE_INDEX pass the number itself in LParam.
  static const int32_t kFour = 4, kTwo = 2;
  // Traced for two steps: a step is 0.5 of the whole and its download is 0.25. 500 of 1000 bytes
  // gives 0.125, and the finished download gives 0.25. Applying then runs from 0.25 to 0.5: file 2
  // of 4 gives 0.35, the second total of 2 starts at 0.45, and the copy's file 2 of 2 gives 0.5.
  // NM_VERSION_NEW ends applying, and the next download starts at 0.5.
  ProgressModel model(Command::kPatch);
  model.SetStepCount(2);
  struct Point {
    Sent sent;
    double fraction;
    const char* position;
    bool applying;
  } points[] = {
      {{NM_GAME_PATCH_DOWNLOAD_START, 0, 0}, 0.0, "", false},
      {{NM_GAME_PATCH_TOTAL_SIZE, 0, Text("1000.000000")}, 0.0, "", false},
      {{NM_GAME_PATCH_FILE_COUNT, 0, 2}, 0.0, "step 1/2, package 1/2", false},
      {{NM_DOWNLOAD_PROGRESS, 500, 1000}, 0.125, "step 1/2, package 1/2", false},
      {{NM_GAME_PATCH_DOWNLOADED_SIZE, 0, Text("1000.000000")}, 0.25, "step 1/2, package 1/2", false},
      {{NM_GAME_PATCH_FILE_INDEX, 0, 1}, 0.25, "step 1/2, package 2/2", false},
      {{NM_PATCH_UPDATE_START, 0, 0}, 0.25, "", true},
      {{NM_PATCH_FILE_TOTAL, 0, reinterpret_cast<platform::LParam>(&kFour)}, 0.25, "step 1/2, file 1/4", true},
      {{NM_PATCH_FILE_INDEX, 0, 2}, 0.35, "step 1/2, file 2/4", true},
      {{NM_PATCH_FILE_TOTAL, 0, reinterpret_cast<platform::LParam>(&kTwo)}, 0.45, "step 1/2, file 1/2", true},
      {{NM_PATCH_COPY, 0, 0}, 0.45, "step 1/2, file 1/2", true},
      {{NM_PATCH_FILE_INDEX, 0, 2}, 0.5, "step 1/2, file 2/2", true},
      {{NM_PATCH_CLEANUP, 1, 0}, 0.5, "", true},
      {{NM_VERSION_NEW, reinterpret_cast<platform::WParam>("1.2"), 0}, 0.5, "", false},
      {{NM_GAME_PATCH_DOWNLOAD_START, 0, 0}, 0.5, "", false},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.sent.message);
    model.OnNotification(p.sent.message, p.sent.w, p.sent.l);
    EXPECT_NEAR(model.State().fraction, p.fraction, 1e-9);
    EXPECT_EQ(model.State().position, p.position);
    EXPECT_EQ(model.Applying(), p.applying);
  }
  EXPECT_EQ(model.StepsApplied(), 1);
  // A patch fetches no install packages, so the kept text counts 0 of 0.
  EXPECT_EQ(model.KeptText(), "1 of 2 patch steps applied, 0 of 0 packages kept");
}

TEST(ProgressModel, InstallKeepsTheFinishedPackagesAndRepairCountsFiles) {
  ProgressModel install(Command::kInstall);
  for (const Sent& s : std::vector<Sent>{{NM_GAME_INSTALL_TOTAL_SIZE, 0, Text("400.000000")},
                                         {NM_GAME_INSTALL_PACKAGE_COUNT, 0, 4},
                                         {NM_GAME_INSTALL_DOWNLOADED_SIZE, 0, Text("200.000000")},
                                         {NM_GAME_INSTALL_PACKAGE_DONE, 0, 2},
                                         {NM_DOWNLOAD_PROGRESS, 100, 100}}) {
    install.OnNotification(s.message, s.w, s.l);
  }
  // 200 bytes downloaded plus the current package's 100 is 300 of 400, and downloading is 0.8 of
  // an install, so the fraction is 0.6. Two packages are done, so the position is package 3 of 4.
  EXPECT_NEAR(install.State().fraction, 0.8 * 300 / 400, 1e-9);
  EXPECT_EQ(install.State().position, "package 3/4");
  EXPECT_EQ(install.KeptText(), "2 of 4 packages kept");

  ProgressModel repair(Command::kRepair);
  // WParam carries FILE_COUNT's total and each step's stage; LParam carries the file number. After
  // file 2's stage-4 step the position is file 2/4, and two of four files is a fraction of 0.5.
  for (const Sent& s : std::vector<Sent>{{NM_REPAIR_FILE_COUNT, 4, 0},
                                         {NM_REPAIR_FILE_STEP, 1, 1},
                                         {NM_REPAIR_FILE_STEP, 4, 1},
                                         {NM_REPAIR_FILE_STEP, 1, 2},
                                         {NM_REPAIR_FILE_STEP, 2, 2},
                                         {NM_REPAIR_FILE_STEP, 2, 2},
                                         {NM_REPAIR_FILE_STEP, 4, 2}}) {
    repair.OnNotification(s.message, s.w, s.l);
  }
  // A file counts as downloaded once, however many attempts it takes.
  EXPECT_EQ(repair.FilesDownloaded(), 1);
  EXPECT_EQ(repair.State().position, "file 2/4");
  EXPECT_NEAR(repair.State().fraction, 0.5, 1e-9);
}

// Status 0 means no HTTP answer: the text is "cannot reach host:port (reason)", with port 80 when
// the URL gives none. Otherwise the hint depends on status and path. A 404 for
// InstallVersion/version points at --base, and a 404 for an AutoPatch package means an incomplete
// release. A 503 means a server problem, and a 403 means refused access.
TEST(RunLogFacts, NamesTheHttpStatusWithAHint) {
  struct Case {
    std::string url;
    int status;
    std::string reason, words;
  } cases[] = {
      {"http://h:81/b/InstallVersion/version", 404, "",
       "the server answered HTTP 404 Not Found for http://h:81/b/InstallVersion/version: is --base right?"},
      {"http://h/b/AutoPatch/AutoPatch_1_2/p.zip", 404, "",
       "the server answered HTTP 404 Not Found for http://h/b/AutoPatch/AutoPatch_1_2/p.zip: the release on the "
       "server is incomplete"},
      {"http://h/x", 503, "",
       "the server answered HTTP 503 Service Unavailable for http://h/x: the server has a "
       "problem; try again later"},
      {"http://h/x", 403, "", "the server answered HTTP 403 Forbidden for http://h/x: the server refuses access to it"},
      {"http://h:8080/x", 0, "timed out", "cannot reach h:8080 (timed out)"},
      {"http://nowhere.invalid/x", 0, "name not found", "cannot reach nowhere.invalid:80 (name not found)"},
  };
  for (const Case& c : cases) EXPECT_EQ(qmupdate::RunLogFacts::DescribeFailure(c.url, c.status, c.reason), c.words);
}

// The fail line alone yields nothing. The failure is reported when the next start line shows
// another base, together with the switch to it. The reported URL has its rand query dropped,
// whether written as "?" or "%3F". The base is the URL up to /InstallVersion.
TEST(RunLogFacts, ReadsFailuresAndTheBaseSwitchFromTheRunLog) {
  qmupdate::RunLogFacts facts;
  EXPECT_EQ(facts.Observe("start file download: Curl temp\\v <-- http://a:1/GH/InstallVersion/version?rand=5 "), "");
  EXPECT_EQ(facts.Observe("start file download fail: 5 temp\\v <-- http://a:1/GH/InstallVersion/version%3Frand=5 "
                          "ResponseCode =404, State = 196608"),
            "");
  EXPECT_EQ(facts.Observe("start file download: Curl temp\\v <-- http://b:2/GH/PCOB/InstallVersion/version?rand=6 "),
            "the server answered HTTP 404 Not Found for http://a:1/GH/InstallVersion/version: is --base right?; "
            "trying the backup base http://b:2/GH/PCOB");
  ASSERT_EQ(facts.Failures().size(), 1u);
  EXPECT_EQ(facts.Failures()[0].base, "http://a:1/GH");
  EXPECT_EQ(facts.Failures()[0].status, 404);
}

TEST(ConsoleView, SaysTheFreeSpaceWhenTheDiskIsFull) {
  FILE* out = std::tmpfile();
  qmupdate::ViewOptions options;
  options.command = Command::kInstall;
  options.commandName = "install";
  qmupdate::ConsoleView view(out, options);
  // The free space noted before the question (100 << 20 bytes, shown as 100.0 MiB) and its folder
  // both go into the failure line written by Finish, where result 8 maps to kStatusDownload.
  view.OnDiskSpace("/srv/game/Launcher", 100ull << 20);
  EXPECT_TRUE(view.OnQuestion(kDiskFullMessage, false));
  EXPECT_EQ(view.Finish(8), qmupdate::kStatusDownload);
  std::rewind(out);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  std::fclose(out);
  EXPECT_STREQ(line,
               "qmupdate install: failed: not enough disk space: 100.0 MiB free in /srv/game/Launcher, the updater "
               "needs at least 2048 MiB free (result 8)\n");
}

// Traced: runs of digits compare as numbers, so 1.9 < 1.10 and 10 > 9. A version that is a prefix
// of another is older (1.0 < 1.0.1). Letters compare as characters (1.2a < 1.2b, rc1 < rc2). Equal
// numbers with a leading zero order "01.2" first.
TEST(VersionOrder, DigitsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"1.9", "1.10", -1},        {"1.10", "1.9", 1},  {"1.0", "1.0", 0},    {"1.0", "1.0.1", -1},
               {"2.0-rc1", "2.0-rc2", -1}, {"01.2", "1.2", -1}, {"1.2a", "1.2b", -1}, {"10", "9", 1}};
  for (const Case& c : cases) EXPECT_EQ(qmpublish::CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
}

}  // namespace
