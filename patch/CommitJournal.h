// Applying a set of prepared files as one step that a crash cannot leave half done.
//
// Every new file is first finished ("staged") in a working folder on the same file system as
// its target. Commit then syncs the staged files, writes the journal, a small durable list of
// what follows, and only then moves the staged files onto their targets and deletes the files
// the step removes; the version file (the folder's "GameInfo.ini") is moved last, after every
// other change is on disk, and the journal is removed at the end. A process killed at any
// moment leaves either no journal (nothing of the step was applied) or a journal that
// RollForward completes: a staged file that still exists has not been moved yet, one that is
// gone has. The folder counts as being at the new version only once its version file is.
//
// Paths are system paths (code page 936, "\\" separators, relative to the launcher folder).
#pragma once

#include <string>
#include <vector>

// The journal of the run in the launcher folder; one run at a time holds the folder.
constexpr char kCommitJournalPath[] = "QMCommit.journal";

class CommitJournal {
 public:
  // A staged file that replaces or creates its target. The last change named for a target wins.
  void AddMove(const std::string& staged, const std::string& target);
  // A file the step removes (nothing happens when it is missing already).
  void AddDelete(const std::string& target);
  // The version file: moved after everything else.
  void SetVersionFile(const std::string& staged, const std::string& target);
  bool Empty() const { return m_changes.empty() && m_version.staged.empty(); }

  // Applies the changes as described above. False (logged) when a path cannot be journalled, a
  // staged file is missing or cannot be synced (nothing applied then), or a change cannot be
  // applied; a journal that was written stays for RollForward.
  bool Commit(const char* source);

  // Completes a journal a crash or a failed commit left behind; true when there was none or it
  // was completed. A journal that cannot be completed is logged and removed without moving its
  // version file, so the folder keeps naming the old version.
  static bool RollForward(const char* source);
  static bool Pending();

 private:
  enum class Kind : char { kMove = 'M', kDelete = 'D', kVersion = 'V' };
  struct Change {
    Kind kind;
    std::string staged;
    std::string target;
  };

  static bool Apply(const std::vector<Change>& changes, const char* source);
  static bool ApplyOne(const Change& change, const char* source);
  static bool ParseJournal(const std::string& text, std::vector<Change>* changes);

  std::vector<Change> m_changes;
  Change m_version{Kind::kVersion, std::string(), std::string()};
};
