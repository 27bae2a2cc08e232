/*
 * Makes a patch step's file changes survive a crash. Moves of staged files, deletes and one
 * version file are collected in memory; Commit removes duplicates, syncs the staged files and
 * their folders, writes a text journal with a header and a trailer, then applies it. Apply
 * performs the moves and deletes, syncs the target folders, places the version file last and
 * removes the journal. A journal left behind by a crash is read back and applied again by
 * RollForward, and ApplyOne treats work already done as success, so a rerun after any named crash
 * point finishes the same step.
 */
#include "patch/CommitJournal.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "platform/durable_file.h"
#include "platform/file_sync.h"
#include "platform/files.h"
#include "platform/test_hook.h"

namespace {

constexpr char kHeader[] = "QMCOMMIT 1";
constexpr char kTrailer[] = "END";

bool Journallable(const std::string& path) {
  // Tabs and line ends separate the journal's fields and records, so a path containing one could
  // not be parsed back.
  return path.find_first_of("\t\r\n") == std::string::npos;
}

std::string FolderOf(const std::string& path) {
  size_t sep = LastPathSeparator(path);
  // A path without a separator lies in the current folder.
  return sep == std::string::npos ? std::string(".") : path.substr(0, sep);
}

bool ReadWhole(const std::string& path, std::string* text) {
  platform::FileHandle file = platform::OpenFile(path, "rb");
  if (!file) return false;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text->append(buffer, got);
  // A read error yields false, so a partial text is never parsed.
  return !std::ferror(file.get());
}

}  // namespace

void CommitJournal::AddMove(const std::string& staged, const std::string& target) {
  m_changes.push_back({Kind::kMove, staged, target});
}

void CommitJournal::AddDelete(const std::string& target) {
  m_changes.push_back({Kind::kDelete, std::string(), target});
}

void CommitJournal::SetVersionFile(const std::string& staged, const std::string& target) {
  // A later call replaces the earlier one; the version is kept apart so it can be applied last.
  m_version = {Kind::kVersion, staged, target};
}

bool CommitJournal::Pending() {
  return platform::PathExists(kCommitJournalPath);
}

bool CommitJournal::Commit(const char* source) {
  // A journal an earlier commit of this run could not finish goes first; it is never overwritten.
  if (Pending()) RollForward(source);
  // The last change named for a target wins; the version file comes after all of them.
  std::vector<Change> changes;
  std::set<std::string> seen;
  // Seeding the version file's target drops any move or delete aimed at that same path.
  if (!m_version.staged.empty()) seen.insert(m_version.target);
  for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
    // Walking backwards keeps the last change for each target. For example, AddMove(a, x),
    // AddDelete(x), AddMove(b, y) keeps the delete of x and the move of b to y, back in their
    // original order after the reverse.
    if (seen.insert(it->target).second) changes.push_back(*it);
  }
  std::reverse(changes.begin(), changes.end());
  if (!m_version.staged.empty()) changes.push_back(m_version);

  std::string text = std::string(kHeader) + "\n";
  std::set<std::string> stagedFolders;
  for (const Change& change : changes) {
    if (!Journallable(change.staged) || !Journallable(change.target)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, path cannot be journalled  Path =%s", source, __LINE__,
                     change.target.c_str());
      return false;
    }
    if (change.kind != Kind::kDelete) {
      // The staged bytes must be on disk before the journal promises to move them.
      if (!platform::IsRegularFile(change.staged) || !platform::SyncFile(change.staged)) {
        WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, staged file missing  Path =%s", source, __LINE__,
                       change.staged.c_str());
        return false;
      }
      // Deletes have no staged file, so only moves and the version file add folders to sync.
      stagedFolders.insert(FolderOf(change.staged));
    }
    text += static_cast<char>(change.kind);
    // One kind character, then staged and target separated by tabs; a delete writes an empty
    // staged field.
    text += "\t" + change.staged + "\t" + change.target + "\n";
  }
  text += std::string(kTrailer) + "\n";
  for (const std::string& folder : stagedFolders) platform::SyncFolder(folder);
  // Here the staged files are durable but no journal exists yet, so a crash leaves the targets
  // untouched.
  platform::KillPoint("commit.staged");

  if (!platform::PlaceFile(kCommitJournalPath, text.data(), text.size())) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, journal not written  Path =%s errno=%d", source, __LINE__,
                   kCommitJournalPath, errno);
    return false;
  }
  platform::KillPoint("commit.journal");
  // From here on the journal is on disk, so a failure in Apply leaves it for RollForward.
  return Apply(changes, source);
}

bool CommitJournal::RollForward(const char* source) {
  if (!Pending()) return true;
  WriteLaunchLog("FILE=%s,LINE=%d ,rolling forward an interrupted step  Journal =%s", source, __LINE__,
                 kCommitJournalPath);
  std::string text;
  std::vector<Change> changes;
  // Any of reading, parsing or applying failing counts as one failure.
  if (!ReadWhole(kCommitJournalPath, &text) || !ParseJournal(text, &changes) || !Apply(changes, source)) {
    // Without its version file the folder keeps naming the old version: a later patch or repair
    // examines it again.
    WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, interrupted step cannot be completed  Journal =%s", source, __LINE__,
                   kCommitJournalPath);
    // The journal is deleted even though it could not be completed, so it does not block every
    // later commit.
    platform::DeleteFile(kCommitJournalPath);
    platform::SyncFolder(".");
    return false;
  }
  return true;
}

bool CommitJournal::ParseJournal(const std::string& text, std::vector<Change>* changes) {
  size_t pos = 0;
  bool headerSeen = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a line end makes the whole text invalid.
    if (end == std::string::npos) return false;
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!headerSeen) {
      if (line != kHeader) return false;
      headerSeen = true;
      continue;
    }
    // The trailer must be the final bytes; anything after it invalidates the journal.
    if (line == kTrailer) return pos == text.size();
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    // The first tab at index 1 means the kind is exactly one character.
    if (tab1 != 1 || tab2 == std::string::npos) return false;
    Change change{static_cast<Kind>(line[0]), line.substr(2, tab2 - 2), line.substr(tab2 + 1)};
    if (change.kind != Kind::kMove && change.kind != Kind::kDelete && change.kind != Kind::kVersion) return false;
    // Only a delete may have an empty staged path.
    if (change.target.empty() || (change.kind != Kind::kDelete && change.staged.empty())) return false;
    changes->push_back(std::move(change));
  }
  return false;  // no trailer: not a journal this system wrote whole
}

bool CommitJournal::Apply(const std::vector<Change>& changes, const char* source) {
  std::set<std::string> targetFolders;
  // Points into changes, which outlives this call; the version is applied only after every other
  // change is synced.
  const Change* version = nullptr;
  for (const Change& change : changes) {
    if (change.kind == Kind::kVersion) {
      version = &change;
      continue;
    }
    // Stops at the first failure before the journal is removed, so the next RollForward starts the
    // remaining work again.
    if (!ApplyOne(change, source)) return false;
    targetFolders.insert(FolderOf(change.target));
    platform::KillPoint("commit.change");
  }
  // Every other change lasts before the version file names the new version.
  for (const std::string& folder : targetFolders) platform::SyncFolder(folder);
  platform::KillPoint("commit.synced");
  if (version) {
    if (!ApplyOne(*version, source)) return false;
    platform::SyncFolder(FolderOf(version->target));
  }
  platform::KillPoint("commit.version");
  // The journal goes only after every change, the version file included, has been applied.
  if (!platform::DeleteFile(kCommitJournalPath)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, journal not removed  Path =%s", source, __LINE__,
                   kCommitJournalPath);
    return false;
  }
  platform::SyncFolder(".");
  return true;
}

bool CommitJournal::ApplyOne(const Change& change, const char* source) {
  const std::string& target = change.target;
  if (change.kind == Kind::kDelete) {
    // A missing target or a folder at that path counts as already deleted.
    if (!platform::PathExists(target) || platform::IsDirectory(target)) return true;
    platform::SetReadOnly(target, false);
    if (platform::DeleteFile(target)) return true;
    WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, DeleteFile error  Path =%s", source, __LINE__, target.c_str());
    return false;
  }
  // A staged file that is gone was moved before the crash.
  if (!platform::PathExists(change.staged)) {
    // The move is taken as done only if the target exists as a regular file.
    if (platform::IsRegularFile(target)) return true;
    WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, staged file lost  Path =%s", source, __LINE__,
                   change.staged.c_str());
    return false;
  }
  if (!MakeDirsForPath(target, true)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, CreateFileDir error  Path =%s", source, __LINE__, target.c_str());
    return false;
  }
  // A read-only target is made writable so the overwriting move can replace it.
  if (platform::PathExists(target)) platform::SetReadOnly(target, false);
  if (platform::MoveFile(change.staged, target, true)) return true;
  // Another file system (a folder the player moved to another disk): copy, then drop the staged
  // file; a crash in between copies again.
  if (platform::LastError() == EXDEV && CopyFileOver(change.staged, target) && platform::DeleteFile(change.staged)) {
    return true;
  }
  WriteLaunchLog("FILE=%s,LINE=%d ,Commit Error, MoveFile error  Path =%s errno=%d", source, __LINE__, target.c_str(),
                 platform::LastError());
  return false;
}
