/*
 * Turns the updater's notifications into a progress state for the console line. OnNotification
 * folds each message into counters for package downloads, the engine's unpack or
 * prepare/copy/cleanup phases, the patch chain and the repair run. State, Known, WorkLeft and
 * KeptText then read those counters for the command the model was built for. Until SetStepCount is
 * called, the patch fraction divides by the number of steps started so far.
 */
#include "tools/qmupdate/ProgressModel.h"

#include <algorithm>
#include <cstdlib>

#include "common/notifications/Notifications.h"

namespace qmupdate {
namespace {

// lParam points to a decimal text giving a byte count, which is parsed with atof; a null pointer
// reads as 0.
double BytesOf(platform::LParam text) {
  return text ? std::atof(reinterpret_cast<const char*>(text)) : 0;
}

// lParam points to a 32-bit count; a null pointer reads as 0.
int CountAt(platform::LParam pointer) {
  return pointer ? *reinterpret_cast<const int32_t*>(pointer) : 0;
}

// The result is clamped to [0,1] and is 0 when whole is not positive. For example, Ratio(7, 5) is
// 1 and Ratio(3, 0) is 0, so a missing total never divides by zero.
double Ratio(double part, double whole) {
  return whole > 0 ? std::min(std::max(part / whole, 0.0), 1.0) : 0;
}

std::string OfText(int done, int total) {
  return std::to_string(done) + "/" + std::to_string(total);
}

// Shares of a patch step and of an install: downloading, then the engine's work.
constexpr double kStepDownloadShare = 0.5;
// The copy phase of a patch step gets the remaining 0.1, and the unpack phase of an install gets
// the remaining 0.2.
constexpr double kStepPrepareShare = 0.4;
constexpr double kInstallDownloadShare = 0.8;

}  // namespace

// Returns true when the message changed what State shows. Unknown messages and NM_VERSION_NEW
// return false.
bool ProgressModel::OnNotification(uint32_t message, platform::WParam w, platform::LParam l) {
  switch (message) {
    case NM_DOWNLOAD_PROGRESS:
      // wParam holds the bytes of the file now downloading, read as an unsigned 32-bit value.
      m_currentBytes = static_cast<int64_t>(static_cast<uint32_t>(w));
      return true;
    case NM_GAME_INSTALL_TOTAL_SIZE:
    case NM_GAME_PATCH_TOTAL_SIZE:
      m_totalBytes = BytesOf(l);
      // A new total starts the byte count over for this download.
      m_completedBytes = 0;
      m_currentBytes = 0;
      return true;
    case NM_GAME_INSTALL_PACKAGE_COUNT:
    case NM_GAME_PATCH_FILE_COUNT:
      m_packageCount = static_cast<int>(l);
      m_packagesDone = 0;
      return true;
    case NM_GAME_INSTALL_DOWNLOADED_SIZE:
    case NM_GAME_PATCH_DOWNLOADED_SIZE:
      // The completed bytes already include the file that just finished, so its running count is
      // cleared; otherwise it would be counted twice.
      m_completedBytes = BytesOf(l);
      m_currentBytes = 0;
      return true;
    case NM_GAME_INSTALL_PACKAGE_DONE:
    case NM_GAME_PATCH_FILE_INDEX:
      m_packagesDone = static_cast<int>(l);
      return true;
    case NM_GAME_INSTALL_DOWNLOAD_BEGIN:
      m_currentBytes = 0;
      return true;
    case NM_VERSION_NEW:
      // A patch step begins with its versions; the step before it is complete by then.
      if (m_command == Command::kPatch && m_applying) {
        m_applying = false;
        // m_stepsApplied changes only here, so a step counts as applied once the next step's
        // versions arrive.
        m_stepsApplied = m_stepsStarted;
      }
      return false;
    case NM_GAME_PATCH_DOWNLOAD_START:
      // Each patch step starts its download and engine counters from zero. m_stepsStarted is the
      // number of the current step.
      ++m_stepsStarted;
      m_enginePhase = EnginePhase::kNone;
      m_totalBytes = m_completedBytes = 0;
      m_currentBytes = 0;
      m_packageCount = m_packagesDone = 0;
      return true;
    case NM_PATCH_UPDATE_START:
    case NM_INSTALL_PAGE_START:
      // Applying() stays true from here until the next step's versions arrive or an install page
      // result comes in.
      m_applying = true;
      m_enginePhase = EnginePhase::kPrepare;
      m_engineTotal = m_engineIndex = 0;
      return true;
    case NM_PATCH_FILE_TOTAL:
      // Sent at the unpack phase and again, just before NM_PATCH_COPY, at the copy phase.
      if (m_engineTotal > 0) m_enginePhase = EnginePhase::kCopy;
      // NM_PATCH_UPDATE_START sets m_engineTotal to 0. The first total therefore keeps the prepare
      // phase, and only the second one switches to copy.
      m_engineTotal = CountAt(l);
      m_engineIndex = 0;
      return true;
    case NM_INSTALL_PAGE_COUNT:
      m_engineTotal = CountAt(l);
      m_engineIndex = 0;
      return true;
    case NM_PATCH_COPY:
      m_enginePhase = EnginePhase::kCopy;
      return true;
    case NM_PATCH_CLEANUP:
      m_enginePhase = EnginePhase::kCleanup;
      return true;
    case NM_PATCH_FILE_INDEX:
    case NM_INSTALL_PAGE_INDEX:
      m_engineIndex = static_cast<int>(l);
      return true;
    case NM_INSTALL_PAGE_DONE:
    case NM_INSTALL_PAGE_MISSING:
    case NM_INSTALL_PAGE_UNZIP_FAIL:
      m_applying = false;
      // A finished install page counts as cleanup, meaning fully done. A missing page or a failed
      // unpack returns to the download phase, so the unpack share is no longer shown.
      m_enginePhase = message == NM_INSTALL_PAGE_DONE ? EnginePhase::kCleanup : EnginePhase::kNone;
      return true;
    case NM_REPAIR_FILE_COUNT:
      // The repair run sends its file count in wParam, not in lParam.
      m_fileCount = static_cast<int>(w);
      m_fileIndex = 0;
      return true;
    case NM_REPAIR_FILE_STEP:
      // wParam is the current file's step, and step 2 is its download. When a file leaves step 2,
      // its downloaded bytes move into the repair total.
      if (m_fileStep == 2 && w != 2) m_repairBytes += m_currentBytes;
      m_fileIndex = static_cast<int>(l);
      m_fileStep = static_cast<int>(w);
      if (w == 2) {
        m_currentBytes = 0;
        // Repeated step-2 notices for the same file index count that file only once.
        if (m_lastDownloadedIndex != m_fileIndex) ++m_filesDownloaded;
        m_lastDownloadedIndex = m_fileIndex;
      }
      return true;
    default:
      return false;
  }
}

// Gives a patch step's fraction from 0 to 1: downloading fills 0.5, preparing the next 0.4 and
// copying the last 0.1, and cleanup means complete. Example: preparing file 5 of 10 gives 0.5 +
// 0.4 * 0.5 = 0.7.
double ProgressModel::PatchStepFraction() const {
  switch (m_enginePhase) {
    case EnginePhase::kNone:
      return kStepDownloadShare * Ratio(m_completedBytes + static_cast<double>(m_currentBytes), m_totalBytes);
    case EnginePhase::kPrepare:
      return kStepDownloadShare + kStepPrepareShare * Ratio(m_engineIndex, m_engineTotal);
    case EnginePhase::kCopy:
      return kStepDownloadShare + kStepPrepareShare +
             (1 - kStepDownloadShare - kStepPrepareShare) * Ratio(m_engineIndex, m_engineTotal);
    case EnginePhase::kCleanup:
      return 1;
  }
  return 0;
}

console::ProgressState ProgressModel::State() const {
  console::ProgressState state;
  // The bytes of finished files plus those of the file now downloading.
  const int64_t transferred = static_cast<int64_t>(m_completedBytes) + m_currentBytes;
  switch (m_command) {
    case Command::kInstall:
      state.totalBytes = static_cast<int64_t>(m_totalBytes);
      // Capped at the total, so bytes beyond an announced size never show as more than the whole.
      state.doneBytes = std::min<int64_t>(transferred, state.totalBytes);
      if (m_enginePhase == EnginePhase::kNone) {
        state.stage = "downloading";
        state.fraction = kInstallDownloadShare * Ratio(static_cast<double>(transferred), m_totalBytes);
        if (m_packageCount > 0) {
          // The package now downloading is one past those done, capped at the count: with 2 of 5
          // done it shows "package 3/5".
          state.position = "package " + OfText(std::min(m_packagesDone + 1, m_packageCount), m_packageCount);
        }
      } else {
        state.stage = "unpacking";
        state.totalBytes = state.doneBytes = 0;
        // Packages before the current index count as unpacked: package 3 of 4 gives 0.8 + 0.2 *
        // 2/4 = 0.9. Cleanup counts as all unpacked.
        state.fraction =
            kInstallDownloadShare +
            (1 - kInstallDownloadShare) *
                (m_enginePhase == EnginePhase::kCleanup ? 1 : Ratio(std::max(m_engineIndex - 1, 0), m_engineTotal));
        if (m_engineTotal > 0) state.position = "package " + OfText(std::max(m_engineIndex, 1), m_engineTotal);
      }
      break;
    case Command::kPatch: {
      // The chain length is the larger of the announced step count and the steps started, and at
      // least 1, so a chain longer than announced never passes 1.
      const int steps = std::max(std::max(m_stepCount, m_stepsStarted), 1);
      // Finished steps plus the current step's share. Example: step 2 of 3, halfway through
      // copying, gives (1 + 0.95) / 3 = 0.65.
      state.fraction = (std::max(m_stepsStarted - 1, 0) + PatchStepFraction()) / steps;
      // The step prefix appears only for chains of more than one step.
      std::string step = steps > 1 ? "step " + OfText(std::max(m_stepsStarted, 1), steps) + ", " : "";
      if (m_enginePhase == EnginePhase::kNone) {
        state.stage = "downloading";
        state.totalBytes = static_cast<int64_t>(m_totalBytes);
        state.doneBytes = std::min<int64_t>(transferred, state.totalBytes);
        if (m_packageCount > 0) {
          state.position = step + "package " + OfText(std::min(m_packagesDone + 1, m_packageCount), m_packageCount);
        }
      } else {
        // The stage reads "preparing", then "installing" in the copy phase, then "removing old
        // files" at cleanup; cleanup shows no file position.
        state.stage = m_enginePhase == EnginePhase::kCopy ? "installing" : "preparing";
        if (m_enginePhase == EnginePhase::kCleanup) state.stage = "removing old files";
        if (m_engineTotal > 0 && m_enginePhase != EnginePhase::kCleanup) {
          state.position = step + "file " + OfText(std::max(m_engineIndex, 1), m_engineTotal);
        }
      }
      break;
    }
    case Command::kSelfPatch:
    case Command::kRepair:
      // Step 2 of a file is its download; every other step is shown as checking.
      state.stage = m_fileStep == 2 ? "downloading" : "checking";
      state.doneBytes = m_repairBytes + (m_fileStep == 2 ? m_currentBytes : 0);
      if (m_fileCount > 0) {
        // Each file counts in quarters of its step: file 3 of 10 at step 2 gives (2 + 0.5) / 10 =
        // 0.25.
        state.fraction = Ratio(std::max(m_fileIndex - 1, 0) + m_fileStep / 4.0, m_fileCount);
        state.position = "file " + OfText(std::max(m_fileIndex, 1), m_fileCount);
      }
      break;
  }
  return state;
}

// Install knows its work once it has a package count or the engine has started. Patch knows once a
// step has started, and repair once the file count has arrived.
bool ProgressModel::Known() const {
  switch (m_command) {
    case Command::kInstall:
      return m_packageCount > 0 || m_enginePhase != EnginePhase::kNone;
    case Command::kPatch:
      return m_stepsStarted > 0;
    case Command::kSelfPatch:
    case Command::kRepair:
      return m_fileCount > 0;
  }
  return false;
}

// Install has work left until cleanup, and patch until each step of the chain is applied. The
// repair run always reports work left.
bool ProgressModel::WorkLeft() const {
  switch (m_command) {
    case Command::kInstall:
      return m_enginePhase != EnginePhase::kCleanup;
    case Command::kPatch:
      return m_stepsApplied < std::max(m_stepCount, m_stepsStarted);
    case Command::kSelfPatch:
    case Command::kRepair:
      return true;
  }
  return true;
}

std::string ProgressModel::KeptText() const {
  switch (m_command) {
    case Command::kInstall:
      // Once unpacking has begun, every package has been downloaded.
      if (m_enginePhase != EnginePhase::kNone) return "all " + std::to_string(m_packageCount) + " packages kept";
      return std::to_string(m_packagesDone) + " of " + std::to_string(m_packageCount) + " packages kept";
    case Command::kPatch: {
      std::string text;
      // Steps are named only for a chain of several steps, or once a step has been applied.
      if (m_stepCount > 1 || m_stepsApplied > 0) {
        text = std::to_string(m_stepsApplied) + " of " + std::to_string(std::max(m_stepCount, m_stepsStarted)) +
               " patch steps applied, ";
      }
      return text + std::to_string(m_packagesDone) + " of " + std::to_string(m_packageCount) + " packages kept";
    }
    case Command::kSelfPatch:
    case Command::kRepair:
      // The file at m_fileIndex is still in progress, so one fewer is counted as done.
      return std::to_string(std::max(m_fileIndex - 1, 0)) + " of " + std::to_string(m_fileCount) + " files done";
  }
  return std::string();
}

}  // namespace qmupdate
