// Where a procedure stands, followed from its notifications alone: the overall fraction of the
// whole procedure, bytes done of the total, the stage and position ("package 3/5", "file 17/50"),
// whether the patch engine is changing the client right now, and what an interruption keeps.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message_window.h"
#include "tools/console/ProgressLine.h"
#include "tools/qmupdate/ExitStatus.h"

namespace qmupdate {

class ProgressModel {
 public:
  explicit ProgressModel(Command command) : m_command(command) {}

  // True when the notification moved the progress.
  bool OnNotification(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  // The number of patch steps from the installed version to the newest (patch only).
  void SetStepCount(int steps) { m_stepCount = steps; }

  console::ProgressState State() const;
  // False until the procedure has said how much work lies ahead (before that, only small files
  // such as version files and descriptions are fetched).
  bool Known() const;
  // True while the patch engine installs or unpacks into the client: stopping there would
  // leave the client between two versions.
  bool Applying() const { return m_applying; }
  // False once the last patch step or the install page is in place: the procedure only ends now.
  bool WorkLeft() const;
  // What a run stopped now leaves for the next one, e.g. "2 of 5 packages kept".
  std::string KeptText() const;
  int StepsApplied() const { return m_stepsApplied; }
  int FilesChecked() const { return m_fileIndex; }
  int FileCount() const { return m_fileCount; }
  int FilesDownloaded() const { return m_filesDownloaded; }

 private:
  double PatchStepFraction() const;

  Command m_command;
  bool m_applying = false;
  // Downloads of packages (install, one patch step).
  double m_totalBytes = 0;
  double m_completedBytes = 0;
  int64_t m_currentBytes = 0;
  int m_packageCount = 0;
  int m_packagesDone = 0;
  // The engine: unpacking install packages, or preparing and copying a patch step's files.
  enum class EnginePhase { kNone, kPrepare, kCopy, kCleanup } m_enginePhase = EnginePhase::kNone;
  int m_engineTotal = 0;
  int m_engineIndex = 0;
  // The patch chain.
  int m_stepCount = 0;
  int m_stepsStarted = 0;
  int m_stepsApplied = 0;
  // The repair run.
  int m_fileCount = 0;
  int m_fileIndex = 0;
  int m_fileStep = 0;
  int m_filesDownloaded = 0;
  int m_lastDownloadedIndex = 0;
  int64_t m_repairBytes = 0;
};

}  // namespace qmupdate
