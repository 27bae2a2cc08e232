// The manager's reactions to its segment, seen through the event callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DariZivTestSupport.h"
#include "download/dariziv/CDownManager.h"
#include "platform/codepage.h"

namespace qmtest {
namespace {

using DARIZIV::CDownManager;

// One callback as received: kind and both integer arguments. Only for text events is second read
// as a pointer to code page 936 text and converted.
struct Event {
  int kind;
  intptr_t first;
  intptr_t second;
  std::string text;  // kind 2, in UTF-8
};

// Callbacks arrive on the manager's worker thread while the test thread reads, so the mutex guards
// events.
struct Recorder {
  std::mutex mutex;
  std::vector<Event> events;

  // owner is the pointer passed to Start, which here is the Recorder itself.
  static void Callback(void* owner, int kind, intptr_t first, intptr_t second) {
    auto* self = static_cast<Recorder*>(owner);
    Event e{kind, first, second, ""};
    // The text is converted before the lock is taken, so the lock is held only for the push.
    if (kind == DARIZIV::DOWN_EVENT_TEXT) e.text = platform::Cp936ToUtf8(reinterpret_cast<const char*>(second));
    std::lock_guard<std::mutex> lock(self->mutex);
    self->events.push_back(e);
  }
  // The closing text follows the end of the download.
  bool WaitForText(const std::string& text) {
    return WaitUntil([&] {
      std::lock_guard<std::mutex> lock(mutex);
      // Only the newest event is compared, so the wait succeeds only once that text is the latest
      // one recorded.
      return !events.empty() && events.back().text == text;
    });
  }
  // Returns a copy made under the lock, so callers can iterate while callbacks keep arriving.
  std::vector<Event> Of(int kind) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Event> selected;
    for (const auto& e : events) {
      if (e.kind == kind) selected.push_back(e);
    }
    return selected;
  }
};

using DownManagerTest = DownloadTest;

TEST_F(DownManagerTest, ReportsStatesTextsBeginningAndProgressOfASuccessfulSegment) {
  const int64_t size = 9000;
  server.SetFile("/GH/file.bin", Body(size));
  Recorder recorder;
  CDownManager manager;
  ASSERT_TRUE(manager.Start(server.Url("/GH/file.bin").c_str(), "file.bin", &recorder, &Recorder::Callback));
  // Before Run no part file is named yet.
  EXPECT_EQ(manager.PartFileName(0), "");
  manager.Run();
  EXPECT_EQ(manager.PartFileName(0), "temp_d/~Rv.temp.file.0");
  ASSERT_TRUE(manager.Wait(true));
  EXPECT_EQ(manager.State(), DARIZIV::MANAGER_PLACED);
  EXPECT_EQ(ReadFile(scratch / "file.bin"), Body(size));
  // The closing text arrives after the end signal, so Wait can return before it is recorded.
  // Waiting for it first makes the lists below complete.
  ASSERT_TRUE(recorder.WaitForText("下载结束"));

  std::vector<std::pair<intptr_t, intptr_t>> states;
  for (const auto& e : recorder.Of(DARIZIV::DOWN_EVENT_STATE)) states.emplace_back(e.first, e.second);
  // The (first, second) pairs of every state event must match this exact sequence, starting with
  // the one Start emits.
  EXPECT_EQ(states, (std::vector<std::pair<intptr_t, intptr_t>>{{0, 1}, {1, 3}, {1, 4}, {2, 6}}));

  std::vector<std::string> texts;
  for (const auto& e : recorder.Of(DARIZIV::DOWN_EVENT_TEXT)) texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"初始化成功", "查找服务器: 127.0.0.1...", "连接服务器: 127.0.0.1...",
                                             "连接服务器成功!", "开始下载文件", "下载结束"}));

  auto segment = recorder.Of(DARIZIV::DOWN_EVENT_SEGMENT);
  ASSERT_EQ(segment.size(), 1u);
  EXPECT_NE(segment[0].second, 0);
  auto began = recorder.Of(DARIZIV::DOWN_EVENT_BEGAN);
  ASSERT_EQ(began.size(), 1u);
  // The began event carries the full size, 9000 here, as its first argument.
  EXPECT_EQ(began[0].first, size);
  EXPECT_EQ(began[0].second, 1);

  // Progress carries the segment's real position: 0 before the first read, then every read.
  auto progress = recorder.Of(DARIZIV::DOWN_EVENT_PROGRESS);
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front().second, 0);
  EXPECT_EQ(progress.back().second, size);
  // Positions strictly increase, so no read is reported twice, for example 0, 4096, 8192, 9000.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].second, progress[i - 1].second);
  EXPECT_EQ(manager.TotalSize(), size);
  EXPECT_EQ(manager.Downloaded(), size);
}

TEST_F(DownManagerTest, RedirectionAndFailureTexts) {
  // The redirect target has no file, so the redirected request fails.
  server.SetBehaviour("/moved.bin", HttpPathBehaviour::Redirect("/gone.bin"));
  Recorder recorder;
  CDownManager manager;
  ASSERT_TRUE(manager.Start(server.Url("/moved.bin").c_str(), "moved.bin", &recorder, &Recorder::Callback));
  manager.Run();
  ASSERT_TRUE(manager.Wait(true));
  EXPECT_EQ(manager.State(), DARIZIV::MANAGER_FAILED);
  ASSERT_TRUE(recorder.WaitForText("下载失败"));
  std::vector<std::string> texts;
  for (const auto& e : recorder.Of(DARIZIV::DOWN_EVENT_TEXT)) texts.push_back(e.text);
  // Only the presence of the redirection text is checked, not its position among the texts.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "文件重新定位"), texts.end());
  // The failure comes before any transfer, so no began event is emitted.
  EXPECT_TRUE(recorder.Of(DARIZIV::DOWN_EVENT_BEGAN).empty());
  EXPECT_EQ(recorder.Of(DARIZIV::DOWN_EVENT_STATE).back().second, DARIZIV::MANAGER_FAILED);
}

TEST_F(DownManagerTest, ZeroTimeWaitConsumesTheEndSignal) {
  server.SetFile("/z.bin", Body(5000));
  Recorder recorder;
  CDownManager manager;
  ASSERT_TRUE(manager.Start(server.Url("/z.bin").c_str(), "z.bin", &recorder, &Recorder::Callback));
  // Wait(false) returns at once. Before Run there is no end signal to take.
  EXPECT_FALSE(manager.Wait(false));  // nothing has ended yet
  manager.Run();
  // The closing text follows the signal: the end is there, and nobody has looked yet.
  ASSERT_TRUE(recorder.WaitForText("下载结束"));
  EXPECT_TRUE(manager.Wait(false));
  // The signal is consumed by the first non-blocking look, so a second look finds nothing.
  EXPECT_FALSE(manager.Wait(false));  // the first look took the signal
  EXPECT_TRUE(manager.Wait(true));    // a blocking wait still returns for the ended download
  EXPECT_EQ(manager.State(), DARIZIV::MANAGER_PLACED);
}

TEST_F(DownManagerTest, DetachedOwnerHearsNothingMore) {
  server.SetFile("/a.bin", Body(5000));
  Recorder recorder;
  auto manager = std::make_unique<CDownManager>();
  ASSERT_TRUE(manager->Start(server.Url("/a.bin").c_str(), "a.bin", &recorder, &Recorder::Callback));
  manager->DetachOwner();
  manager->Run();
  ASSERT_TRUE(manager->Wait(true));
  EXPECT_EQ(manager->State(), DARIZIV::MANAGER_PLACED);
  // The rest of the test reads recorder.events without the lock because reset has joined the
  // worker.
  manager.reset();                                               // waits for the worker: all it did is over
  // Start ran before DetachOwner, so its state event is recorded, but none of the worker's events
  // reach the recorder.
  EXPECT_EQ(recorder.Of(DARIZIV::DOWN_EVENT_STATE).size(), 1u);  // Start's state 1 only
  EXPECT_EQ(recorder.events.size(), 1u);
}

}  // namespace
}  // namespace qmtest
