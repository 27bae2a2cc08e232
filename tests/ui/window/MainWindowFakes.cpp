/*
 * Records every LauncherView and LauncherBackend call in the object's public containers. Each
 * write and each read takes the object's mutex, because the controller's start thread may call in
 * while the test thread reads. The accessors return copies taken under the lock, so callers never
 * hold references into live containers. ShowBox both records each box and answers it, first from
 * the queue filled by Answer and then with defaultAnswer.
 */
#include "MainWindowFakes.h"

#include "platform/codepage.h"
#include "support/ScratchDir.h"

std::string Narrow(const std::u16string& text) {
  return platform::Utf16ToUtf8(text);
}

void RecordingView::SetLabelText(int labelId, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(mutex);
  // Only the latest text for each label is kept.
  labels[labelId] = text;
}
void RecordingView::InvalidateLabel(int labelId) {
  std::lock_guard<std::mutex> lock(mutex);
  invalidated.push_back(labelId);
}
void RecordingView::SetProgressPos(int position) {
  std::lock_guard<std::mutex> lock(mutex);
  progressPos = position;
}
void RecordingView::EnableStartButton(bool enable) {
  std::lock_guard<std::mutex> lock(mutex);
  startEnabled = enable;
}
void RecordingView::StartTimer(uint32_t timerId, uint32_t periodMs) {
  std::lock_guard<std::mutex> lock(mutex);
  // Timer calls are kept in order as text, for example "start <id> <ms>".
  timerCalls.push_back("start " + std::to_string(timerId) + " " + std::to_string(periodMs));
}
void RecordingView::StopTimer(uint32_t timerId) {
  std::lock_guard<std::mutex> lock(mutex);
  timerCalls.push_back("stop " + std::to_string(timerId));
}
int RecordingView::ShowBox(const std::u16string& title, const std::u16string& text, int layout) {
  std::lock_guard<std::mutex> lock(mutex);
  // The box is recorded before it is answered, so even a box answered by default appears in
  // Boxes().
  boxes.push_back({title, text, layout});
  // Once the queue is empty, every further box gets defaultAnswer.
  if (answers.empty()) return defaultAnswer;
  int answer = answers.front();
  answers.pop_front();
  return answer;
}
void RecordingView::CloseWindow() {
  std::lock_guard<std::mutex> lock(mutex);
  ++closed;
}
void RecordingView::HideWindow() {
  std::lock_guard<std::mutex> lock(mutex);
  ++hidden;
}
void RecordingView::ShowWindow() {
  std::lock_guard<std::mutex> lock(mutex);
  ++shown;
}
std::u16string RecordingView::Label(int labelId) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = labels.find(labelId);
  return it == labels.end() ? std::u16string() : it->second;
}
std::vector<RecordedBox> RecordingView::Boxes() {
  std::lock_guard<std::mutex> lock(mutex);
  return boxes;
}
void RecordingView::Answer(std::initializer_list<int> list) {
  std::lock_guard<std::mutex> lock(mutex);
  // This replaces any answers still queued rather than appending to them.
  answers.assign(list.begin(), list.end());
}

void RecordingBackend::ReportEvent(const char* name, const std::u16string& parameter, EventDelivery delivery) {
  std::lock_guard<std::mutex> lock(mutex);
  events.push_back({name, parameter, delivery});
}
void RecordingBackend::InitProcedures(platform::WindowHandle mainWindow) {
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back("InitProcedures " + std::to_string(mainWindow));
}
bool RecordingBackend::StartSelfPatch() {
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back("StartSelfPatch");
  // All four start methods return the same startResult.
  return startResult;
}
bool RecordingBackend::StartGamePatch(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back("StartGamePatch " + url);
  return startResult;
}
bool RecordingBackend::StartGameRepair(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back("StartGameRepair " + url);
  return startResult;
}
bool RecordingBackend::StartGameInstall(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back("StartGameInstall " + url);
  return startResult;
}
bool RecordingBackend::StartProgram(const std::string& commandLine, const std::string& workingDirectory,
                                    int* errorCode) {
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back("StartProgram " + commandLine + " | " + workingDirectory);
  // Launch.log is read relative to the current directory at call time, and an empty string is
  // stored when it is absent. This lets tests see what was logged before the program started.
  logAtProgramStart = qmtest::Exists("Launch.log") ? qmtest::ReadFile("Launch.log") : "";
  // The error code is written only on failure, and only when the caller passed a pointer.
  if (!programStarts && errorCode) *errorCode = programError;
  return programStarts;
}
void RecordingBackend::RunProgramAndWait(const std::string& program, const std::string& workingDirectory,
                                         uint32_t timeoutMs) {
  std::lock_guard<std::mutex> lock(mutex);
  // The call is only recorded, so nothing runs and the time-out is never waited out.
  calls.push_back("RunProgramAndWait " + program + " | " + workingDirectory + " | " + std::to_string(timeoutMs));
}
void RecordingBackend::OpenPage(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back("OpenPage " + url);
}
std::vector<RecordedEvent> RecordingBackend::Events() {
  std::lock_guard<std::mutex> lock(mutex);
  return events;
}
std::vector<std::string> RecordingBackend::Calls() {
  std::lock_guard<std::mutex> lock(mutex);
  return calls;
}
std::vector<std::string> RecordingBackend::EventNames() {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> names;
  // Only the names are copied. Parameters and delivery modes are dropped.
  for (const RecordedEvent& e : events) names.push_back(e.name);
  return names;
}
