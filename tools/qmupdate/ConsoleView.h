// What qmupdate shows while a procedure runs: a few lines in words (what is being done, a switch
// to a backup base, questions), one progress line, the run log only with -v, or one JSON object
// per event with --json; and at the end one line with the outcome in words and the result code.
// Notifications arrive on the UI thread, run log lines and questions on the worker, Ctrl-C on a
// thread of its own: every write takes the one output lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/message_window.h"
#include "tools/console/ProgressLine.h"
#include "tools/qmupdate/ExitStatus.h"
#include "tools/qmupdate/ProgressModel.h"
#include "tools/qmupdate/RunLogFacts.h"

namespace qmupdate {

struct ViewOptions {
  Command command = Command::kPatch;
  std::string commandName;  // "patch"
  bool verbose = false;     // -v: the run log lines too
  bool json = false;        // --json: one JSON object per event
  bool live = false;        // output is a terminal: the progress line is redrawn in place
  int columns = 80;
};

class ConsoleView {
 public:
  ConsoleView(FILE* out, const ViewOptions& options);

  void OnNotification(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  // One run log line, in the system code page.
  void OnRunLogLine(const char* line);
  // A question or message of the procedure; returns true to confirm. yes: confirm without asking.
  bool OnQuestion(const std::u16string& text, bool yes);
  // The free space the procedure manager was told about for a download (for the words of a
  // refused download).
  void OnDiskSpace(const std::string& folder, uint64_t available);
  // Ctrl-C: ends the process with status 130 at once, or once the engine has finished the
  // step it is writing into the client.
  void Interrupt();

  // Writes the last line and returns the exit status for the procedure's result.
  int Finish(int result);
  // The last line for a procedure that could not be started.
  void NotStarted();

 private:
  void Say(const std::string& line);  // output lock held
  void ShowProgress();                // output lock held
  // The line that says what the procedure is about to do, once it is known.
  void SayWhatBegins(uint32_t message, platform::LParam lParam);
  void EndInterrupted();  // output lock held; does not return
  std::string SuccessWords(int result) const;
  std::string FailureWords(int result, const Outcome& outcome) const;
  std::string DownloadFailureWords() const;
  std::string FreeSpaceWords() const;
  int CountPatchSteps() const;

  FILE* m_out;
  ViewOptions m_options;
  std::mutex m_outputMutex;
  console::ProgressLine m_progress;
  ProgressModel m_model;
  RunLogFacts m_facts;
  std::string m_target, m_installed;
  bool m_interruptPending = false;
  int m_lastJsonPercent = -1;
  std::string m_diskFolder;
  uint64_t m_diskAvailable = 0;
  bool m_diskFull = false;
};

}  // namespace qmupdate
