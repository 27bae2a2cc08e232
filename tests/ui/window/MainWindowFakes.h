// Recording stand-ins for the window and the rest of the system, so that tests drive the
// window's logic with notifications and read what it showed, reported and started.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/ui/LauncherBackend.h"
#include "launcher/ui/LauncherView.h"

struct RecordedBox {
  std::u16string title;
  std::u16string text;
  int layout;
};

class RecordingView : public LauncherView {
 public:
  void SetLabelText(int labelId, const std::u16string& text) override;
  void InvalidateLabel(int labelId) override;
  void SetProgressPos(int position) override;
  void EnableStartButton(bool enable) override;
  void StartTimer(uint32_t timerId, uint32_t periodMs) override;
  void StopTimer(uint32_t timerId) override;
  // Answers with the queued answers in turn, then with defaultAnswer.
  int ShowBox(const std::u16string& title, const std::u16string& text, int layout) override;
  void CloseWindow() override;
  void HideWindow() override;
  void ShowWindow() override;

  std::u16string Label(int labelId);
  std::vector<RecordedBox> Boxes();
  void Answer(std::initializer_list<int> answers);

  std::mutex mutex;
  std::map<int, std::u16string> labels;
  std::vector<int> invalidated;
  int progressPos = 0;
  bool startEnabled = false;
  std::vector<std::string> timerCalls;  // "start 512521 1000", "stop 512521"
  std::vector<RecordedBox> boxes;
  std::deque<int> answers;
  int defaultAnswer = 2;
  int closed = 0;
  int hidden = 0;
  int shown = 0;
};

struct RecordedEvent {
  std::string name;
  std::u16string parameter;
  EventDelivery delivery;
  bool operator==(const RecordedEvent& other) const {
    return name == other.name && parameter == other.parameter && delivery == other.delivery;
  }
};

class RecordingBackend : public LauncherBackend {
 public:
  void ReportEvent(const char* name, const std::u16string& parameter, EventDelivery delivery) override;
  void InitProcedures(platform::WindowHandle mainWindow) override;
  bool StartSelfPatch() override;
  bool StartGamePatch(const std::string& url) override;
  bool StartGameRepair(const std::string& url) override;
  bool StartGameInstall(const std::string& url) override;
  bool ProcedureBusy() override { return busy; }
  bool StartProgram(const std::string& commandLine, const std::string& workingDirectory, int* errorCode) override;
  void RunProgramAndWait(const std::string& program, const std::string& workingDirectory, uint32_t timeoutMs) override;
  void OpenPage(const std::string& url) override;

  std::vector<RecordedEvent> Events();
  std::vector<std::string> Calls();
  std::vector<std::string> EventNames();

  std::mutex mutex;
  std::vector<RecordedEvent> events;
  // "InitProcedures", "StartSelfPatch", "StartGamePatch <url>", "StartProgram <cmd> | <dir>",
  // "RunProgramAndWait <program> | <dir> | <ms>", "OpenPage <url>"
  std::vector<std::string> calls;
  bool startResult = true;
  bool programStarts = true;
  int programError = 2;
  bool busy = false;
  // The run log's content when StartProgram was called.
  std::string logAtProgramStart;
};

// UTF-8 view of a wide text, for readable failure messages.
std::string Narrow(const std::u16string& text);
