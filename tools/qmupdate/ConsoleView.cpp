/*
 * Shows a running procedure on the console, as text or as JSON lines. Notifications update the
 * ProgressModel and the current and target versions, say what is starting, and redraw progress.
 * Run log lines feed RunLogFacts, which later explain failures. Finish turns the result code into
 * an Outcome and one last line in words. Ctrl-C either ends the process at once or sets a pending
 * flag, and the next notification that leaves the model outside Applying ends the run. Every
 * output path takes m_outputMutex.
 */
#include "tools/qmupdate/ConsoleView.h"

#include <cstdlib>
#include <iostream>

#include "Procedure/ProcedureTexts.h"
#include "common/notifications/Notifications.h"
#include "platform/codepage.h"
#include "platform/disk.h"
#include "platform/profile.h"
#include "tools/console/JsonLine.h"

namespace qmupdate {
namespace {

// Where the game patch keeps the patch history it downloaded.
constexpr char kPatchHistory[] = "temp_patch\\AutoPatch.ini";

// The procedure manager refuses a download with less free space than this on the disk.
constexpr uint64_t kManagerMinimumFreeMiB = 2048;

// The pointer in wParam is read as a code page 936 C string; null gives an empty string.
std::string TextAt(platform::WParam pointer) {
  return pointer ? platform::Cp936ToUtf8(reinterpret_cast<const char*>(pointer)) : std::string();
}

std::string Mib(uint64_t bytes) {
  return console::ProgressLine::Mebibytes(static_cast<int64_t>(bytes));
}

// Gives "1 file" for one and "3 files" for three; zero gives "0 files".
std::string Files(int count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The English words of the procedures' questions and messages.
std::string QuestionWords(const std::u16string& text) {
  // Two known prompts get fixed English words. Any other text is only converted to UTF-8.
  if (text == kCloseClientQuestion) return "the game is running; close it to continue?";
  if (text == kDiskFullMessage) return "not enough disk space";
  return platform::Utf16ToUtf8(text);
}

}  // namespace

// The progress line writes to the same stream as every other line. The model is keyed by the
// command so it knows which notifications move progress.
ConsoleView::ConsoleView(FILE* out, const ViewOptions& options)
    : m_out(out), m_options(options), m_progress(out, options.live, options.columns), m_model(options.command) {}

void ConsoleView::Say(const std::string& line) {
  // In JSON mode each note is a "note" object flushed at once. Otherwise the note is written above
  // the progress line.
  if (m_options.json) {
    std::fprintf(m_out, "%s\n", console::JsonLine("note").Add("text", line).Text().c_str());
    std::fflush(m_out);
  } else {
    m_progress.Note(line);
  }
}

void ConsoleView::ShowProgress() {
  const console::ProgressState state = m_model.State();
  if (!m_options.json) {
    m_progress.Update(state);
    return;
  }
  // The percentage is truncated: a fraction of 0.427 gives 42. m_lastJsonPercent starts at -1, so
  // the first progress always prints, and after that only a change in whole percent adds a line.
  const int percent = static_cast<int>(state.fraction * 100);
  if (percent == m_lastJsonPercent) return;
  m_lastJsonPercent = percent;
  console::JsonLine line("progress");
  line.Add("percent", percent).Add("stage", state.stage).Add("position", state.position);
  // Byte counts are added only when the model knows a total.
  if (state.totalBytes > 0) line.Add("done_bytes", state.doneBytes).Add("total_bytes", state.totalBytes);
  std::fprintf(m_out, "%s\n", line.Text().c_str());
  std::fflush(m_out);
}

// Walks the downloaded history from the installed version to the target. Each hop searches every
// Patch_n section for one whose VersionFrom equals the current version, then moves to its
// VersionTo. For example, with installed 1.0, Patch_0 1.0→1.1, Patch_1 1.1→1.2 and target 1.2, the
// result is 2. At most PatchNum hops are taken, and a missing or empty VersionTo stops the count.
// Versions are compared in code page 936, as the INI file holds them.
int ConsoleView::CountPatchSteps() const {
  // The procedure has just read the patch history it downloaded; follow the same chain.
  const std::string history = kPatchHistory;
  const int count = platform::GetProfileInt("PatchHistory", "PatchNum", 0, history);
  std::string at = platform::Utf8ToCp936(m_installed);
  const std::string now = platform::Utf8ToCp936(m_target);
  int steps = 0;
  for (int hop = 0; hop < count && at != now; ++hop) {
    bool found = false;
    for (int n = 0; n < count && !found; ++n) {
      const std::string section = "Patch_" + std::to_string(n);
      if (platform::GetProfileString(section, "VersionFrom", "", history, 260) != at) continue;
      at = platform::GetProfileString(section, "VersionTo", "", history, 260);
      found = !at.empty();
    }
    if (!found) break;
    ++steps;
  }
  return steps;
}

void ConsoleView::SayWhatBegins(uint32_t message, platform::LParam lParam) {
  switch (message) {
    case NM_GAME_INSTALL_PACKAGE_COUNT:
      Say("installing game version " + m_target + ": " + std::to_string(static_cast<long>(lParam)) + " packages, " +
          Mib(static_cast<uint64_t>(m_model.State().totalBytes)));
      break;
    case NM_GAME_PATCH_UPDATING: {
      // The versions travel with each step; the whole way is in the history and the run log.
      m_installed = m_facts.LocalVersion();
      m_target =
          platform::Cp936ToUtf8(platform::GetProfileString("PatchHistory", "VersionNow", "", kPatchHistory, 260));
      const int steps = CountPatchSteps();
      m_model.SetStepCount(steps);
      // The step count is mentioned only when more than one step is needed.
      Say("updating the client from " + m_installed + " to " + m_target +
          (steps > 1 ? " (" + std::to_string(steps) + " patch steps)" : ""));
      break;
    }
    case NM_REPAIR_FILE_COUNT:
      Say(std::string(m_options.command == Command::kSelfPatch ? "checking the launcher's " : "checking the game's ") +
          Files(m_model.FileCount()) + " against version " + m_target);
      break;
    default:
      break;
  }
}

void ConsoleView::OnNotification(uint32_t message, platform::WParam w, platform::LParam l) {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  // Only the first version of each kind is kept, so later step notifications do not overwrite the
  // start and the end.
  if (message == NM_VERSION_NEW && m_target.empty()) m_target = TextAt(w);
  if (message == NM_VERSION_CURRENT && m_installed.empty()) m_installed = TextAt(w);
  const bool moved = m_model.OnNotification(message, w, l);
  // A deferred Ctrl-C ends the run once the client is consistent, unless nothing but the
  // procedure's end is left: then its result is said as usual.
  if (m_interruptPending && !m_model.Applying() && m_model.WorkLeft()) EndInterrupted();
  SayWhatBegins(message, l);
  if (m_options.verbose && m_options.json) {
    std::fprintf(m_out, "%s\n", console::JsonLine("notification").Add("id", static_cast<int>(message)).Text().c_str());
  }
  // Progress is drawn only when this notification moved the model and its totals are known.
  if (moved && m_model.Known()) ShowProgress();
}

void ConsoleView::OnRunLogLine(const char* line) {
  const std::string text = platform::Cp936ToUtf8(line);
  // The line is converted and observed before the lock is taken. Any note it yields is said after
  // the optional verbatim log line.
  const std::string note = m_facts.Observe(text);
  std::lock_guard<std::mutex> lock(m_outputMutex);
  if (m_options.verbose) {
    if (m_options.json) {
      std::fprintf(m_out, "%s\n", console::JsonLine("log").Add("text", text).Text().c_str());
      std::fflush(m_out);
    } else {
      m_progress.Note("log: " + text);
    }
  }
  if (!note.empty()) Say(note);
}

bool ConsoleView::OnQuestion(const std::u16string& text, bool yes) {
  std::unique_lock<std::mutex> lock(m_outputMutex);
  const std::string words = QuestionWords(text);
  // The disk-full text is remembered for FailureWords and acknowledged with true, without asking.
  if (text == kDiskFullMessage) {
    m_diskFull = true;
    return true;  // a message, not a question
  }
  if (yes) {
    Say(words + " yes (--yes)");
    return true;
  }
  // JSON mode never reads stdin, so without --yes every question is answered no.
  if (m_options.json) {
    Say(words + " no (--json asks nothing; add --yes)");
    return false;
  }
  m_progress.Clear();
  std::fprintf(stderr, "%s [y/N] ", words.c_str());
  std::fflush(stderr);
  // The lock is released before the program blocks on stdin, so notifications can still draw while
  // the user answers. End of input means no, and only an answer starting with 'y' or 'Y' confirms.
  lock.unlock();
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void ConsoleView::OnDiskSpace(const std::string& folder, uint64_t available) {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  m_diskFolder = folder;
  m_diskAvailable = available;
}

// A second Ctrl-C, or one that arrives while the model is not applying, ends the run here.
// Otherwise the flag is left for OnNotification to act on.
void ConsoleView::Interrupt() {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  if (m_interruptPending || !m_model.Applying()) EndInterrupted();
  m_interruptPending = true;
  Say("interrupted: finishing the step the client is being changed by (Ctrl-C again to stop at once)");
}

// std::_Exit runs no destructors and no atexit handlers, so both streams are flushed by hand
// first.
void ConsoleView::EndInterrupted() {
  const std::string words = "interrupted; run the same command again to continue (" + m_model.KeptText() + ")";
  if (m_options.json) {
    std::fprintf(m_out, "%s\n",
                 console::JsonLine("result")
                     .Add("command", m_options.commandName)
                     .Add("status", kStatusInterrupted)
                     .Add("success", false)
                     .Add("text", words)
                     .Text()
                     .c_str());
  } else {
    m_progress.Clear();
    std::fprintf(m_out, "qmupdate %s: %s\n", m_options.commandName.c_str(), words.c_str());
  }
  std::fflush(m_out);
  std::fflush(stderr);
  // The worker may be anywhere in a download; a download only ever lands whole, so the process
  // ends here without waiting for it.
  std::_Exit(kStatusInterrupted);
}

// The target version is preferred, and the installed one is used when no target was seen. Result
// 16 for patch, and 14 for repair and self-patch, take the "current" or "nothing needed" wording.
std::string ConsoleView::SuccessWords(int result) const {
  const std::string version = m_target.empty() ? m_installed : m_target;
  switch (m_options.command) {
    case Command::kInstall:
      return "installed game version " + version;
    case Command::kPatch:
      if (result == 16) return "the client is current (version " + version + ")";
      return "updated the client from " + m_installed + " to " + version;
    case Command::kRepair:
      if (result == 14) {
        return "nothing needed repair: the " + Files(m_model.FileCount()) + " match version " + version;
      }
      return "repaired: " + std::to_string(m_model.FilesDownloaded()) + " of " + Files(m_model.FileCount()) +
             " replaced (version " + version + ")";
    case Command::kSelfPatch:
      if (result == 14) return "the launcher is current (version " + version + ")";
      return "updated the launcher to version " + version + " (" + Files(m_model.FilesDownloaded()) + " replaced)";
  }
  return std::string();
}

// The space is measured for the current directory. A failed query gives an empty text, which
// FailureWords then leaves out.
std::string ConsoleView::FreeSpaceWords() const {
  platform::DiskSpace space;
  if (!platform::GetDiskSpace(".", &space)) return std::string();
  return Mib(space.availableToCaller) + " free here";
}

// Takes the file part of each URL by removing its base. It gathers the reasons for the last failed
// file, at most one per base, in order. For example, base1 timeout then base2 404 for the same
// file gives "timeout; the backup base base2 too: 404".
std::string ConsoleView::DownloadFailureWords() const {
  const std::vector<DownloadFailure> failures = m_facts.Failures();
  if (failures.empty()) return std::string();
  // The file that failed last, on every base it was asked of.
  const DownloadFailure& last = failures.back();
  const std::string file = last.url.substr(last.base.size());
  std::string words;
  std::vector<std::string> bases;
  for (const DownloadFailure& failure : failures) {
    if (failure.url.substr(failure.base.size()) != file) continue;
    bool seen = false;
    for (const std::string& b : bases) seen = seen || b == failure.base;
    if (seen) continue;
    bases.push_back(failure.base);
    words += words.empty() ? failure.reason : "; the backup base " + failure.base + " too: " + failure.reason;
  }
  return words;
}

// The checks go in order: a refused download for disk space first, then patch results 8 and 12,
// which only the run log and the history explain, then the wording by outcome status.
std::string ConsoleView::FailureWords(int result, const Outcome& outcome) const {
  if (m_diskFull) {
    return "not enough disk space: " + Mib(m_diskAvailable) + " free in " + m_diskFolder +
           ", the updater needs at least " + std::to_string(kManagerMinimumFreeMiB) + " MiB free";
  }
  if (m_options.command == Command::kPatch && result == 8 && m_facts.InstalledListMissing()) {
    return "no game is installed here (../GameInfo.ini is missing): run 'qmupdate install' first";
  }
  if (m_options.command == Command::kPatch && result == 12) {
    // No version travels with this result: the run log and the downloaded history have them.
    const std::string newest =
        platform::Cp936ToUtf8(platform::GetProfileString("PatchHistory", "VersionNow", "", kPatchHistory, 260));
    return "no patch step starts at the installed version " + m_facts.LocalVersion() + " (the newest is " + newest +
           "): run 'qmupdate repair'";
  }
  switch (outcome.status) {
    case kStatusDownload: {
      std::string words = DownloadFailureWords();
      if (!words.empty()) return words;
      if (m_facts.Md5Mismatch()) {
        return outcome.meaning + ": the downloads never matched their MD5 (the publisher runs 'qmpublish verify')";
      }
      return outcome.meaning;
    }
    case kStatusApply:
      return outcome.meaning + "; run 'qmupdate repair'";
    case kStatusLocalFiles: {
      const std::string free = FreeSpaceWords();
      return outcome.meaning + (free.empty() ? "" : " (" + free + ")");
    }
    case kStatusGameRunning:
      return "the game is running and was not closed: close it and run again";
    case kStatusFolderBusy:
      return outcome.meaning + "; nothing was changed, try again when it has ended";
    default:
      return outcome.meaning;
  }
}

int ConsoleView::Finish(int result) {
  // The outcome is worked out before the lock is taken, and its status is returned as the exit
  // status.
  const Outcome outcome = OutcomeOf(m_options.command, result);
  std::lock_guard<std::mutex> lock(m_outputMutex);
  const std::string words = outcome.success ? SuccessWords(result) : "failed: " + FailureWords(result, outcome);
  if (m_options.json) {
    std::fprintf(m_out, "%s\n",
                 console::JsonLine("result")
                     .Add("command", m_options.commandName)
                     .Add("result", result)
                     .Add("status", outcome.status)
                     .Add("success", outcome.success)
                     .Add("text", words)
                     .Text()
                     .c_str());
  } else {
    m_progress.Clear();
    std::fprintf(m_out, "qmupdate %s: %s (result %d)\n", m_options.commandName.c_str(), words.c_str(), result);
  }
  std::fflush(m_out);
  return outcome.status;
}

// This line is plain text even when --json is set.
void ConsoleView::NotStarted() {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  m_progress.Clear();
  std::fprintf(m_out, "qmupdate %s: failed: another procedure still runs\n", m_options.commandName.c_str());
  std::fflush(m_out);
}

}  // namespace qmupdate
