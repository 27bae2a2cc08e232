// The repair run: make a folder equal to a published file list (launcher self-patch, game repair).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Procedure/CrcPrefetcher.h"
#include "Procedure/ProcedureBase.h"
#include "Procedure/RepairProgressBatch.h"
#include "Procedure/ServerLayout.h"
#include "patch/CommitJournal.h"
#include "patch/PatchRecords.h"

class ProcedureRepair : public ProcedureBase {
 public:
  // Result codes of the repair run.
  enum Result : int32_t {
    kCancelled = 2,
    kDownVersion = 6,
    kReadVersion = 7,
    kDownGameInfo = 8,
    kCmpGameInfo = 9,
    kCreateDir = 10,
    kDownFile = 11,
    kReplaceFile = 12,
    kReplaceGameInfo = 13,
    kNoNeed = 14,
    kDone = 15,
  };

  // The version-file and folder suffixes below every base (e.g. "\\GameVersion\\version").
  ProcedureRepair(ProcedureHost* host, const char* versionSuffix, const char* prefixSuffix)
      : ProcedureBase(host), m_versionSuffix(versionSuffix), m_prefixSuffix(prefixSuffix) {}
  ~ProcedureRepair() override;
  int32_t Run() override;
  virtual void SetMarkedOnly(bool markedOnly) { m_bMarkedOnly = markedOnly; }
  // The window takes NM_REPAIR_FILES_CHECKED: intact files are reported in batches.
  void SetBatchedProgress(bool batched) { m_bBatchedProgress = batched; }

 protected:
  // Set by the concrete procedures' Init.
  void SetLayout(const std::string& localVersionPath, const std::string& localListPath,
                 const std::string& downloadFolder, const std::string& targetFolder);
  // Base 0 is the first base, 1 and 2 the backups.
  void SetBaseUrl(int index, const std::string& base) {
    m_bases[index] = ComposeBaseUrls(base, m_versionSuffix, m_prefixSuffix);
  }

 private:
  bool LoadLists();
  int32_t RepairEntry(const RepairFileInfo& entry, int index);
  // Step 1 and the name of an entry, after the intact files collected before it.
  void AnnounceEntry(const RepairFileInfo& entry, int index);
  // Step 3 of an entry found intact, or the entry added to the batch.
  int32_t EntryIntact(const RepairFileInfo& entry, int index, bool batched);
  // Applies the run's changes to the target folder as one step, the new list last.
  int32_t CommitRepair();

  const char* m_versionSuffix;
  const char* m_prefixSuffix;
  std::string m_strListVersion;
  BaseUrls m_bases[3];
  std::string m_strLocalVersionPath;
  std::string m_strLocalListPath;
  std::string m_strDownloadFolder;
  std::string m_strUpdateVerLocalUnCypt;
  std::string m_strTargetFolder;
  int32_t m_nReplaced = 0;
  bool m_bMarkedOnly = false;
  std::vector<RepairFileInfo> m_entries;
  // During a run: CRC-32 texts computed ahead, and the local paths replaced so far (a text
  // computed before its file was replaced is not used).
  std::unique_ptr<CrcPrefetcher> m_prefetcher;
  std::set<std::string> m_replacedPaths;
  bool m_bBatchedProgress = false;
  std::unique_ptr<RepairProgressBatch> m_batch;
  // During a run: the installed files the new list no longer names, and the changes to commit.
  std::vector<std::string> m_obsoletePaths;
  CommitJournal m_journal;
};
