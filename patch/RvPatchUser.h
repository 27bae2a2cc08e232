// The patch engine: applies one downloaded patch step to the installed client, or unpacks the
// packages of a full installation. Works in fixed folders below the current directory
// ("TempUpdata\\", "TempUpdata\\Unzip\\"), reports its phases to its window and returns one
// result code; every failure also goes to the run log.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "patch/PatchRecords.h"
#include "patch/StepFilePreparer.h"
#include "platform/message_window.h"

// Result codes of CheckPatch, UpdatePatchFile and InstallGamePage.
enum PatchUserResult : int {
  CP_USER_SUCCESS = 0,
  CP_USER_VERSION_MISMATCH = 1,   // the client's version differs from the patch's VersionOld
  CP_USER_MISSING = 2,            // folder, description or package missing; folder or delete failure
  CP_USER_COPY_FAILED = 3,        // a prepared file cannot be copied into the client directory
  CP_USER_EMPTY_DESCRIPTION = 4,  // the patch description cannot be read
  CP_USER_NO_GAMEINFO = 5,        // the client directory has no "GameInfo.ini"
  CP_USER_PACKAGE_MD5_FAILED = 6,
  CP_USER_PACKAGE_MD5_MISMATCH = 7,
  CP_USER_UNZIP_FAILED = 8,
  CP_USER_PREPARE_FAILED = 9,  // game information unreadable (check) or a file not prepared (update)
};

class RvPatchUser {
 public:
  explicit RvPatchUser(platform::WindowHandle window);
  virtual ~RvPatchUser();

  // The patch description's file name and the folder holding it and the step's packages.
  void SetPatchInfo(const std::string& patchInfoName, const std::string& patchDir);
  // The installed client's directory: it holds "GameInfo.ini"; described paths are relative to it.
  void SetClientDir(const std::string& clientDir) { m_strClientDir = clientDir; }
  // The install package list (deciphered in place) and the folder of the install packages.
  void SetPackageInfo(const std::string& packageListPath, const std::string& packageDir);

  int UpdatePatchFile();
  int CheckPatch();
  // Prepare one new (kind 1) or changed (kind 2) file from the unpacked packages.
  bool AnalysisFileNew(const PatchFileInfo& file);
  bool AnalysisFileUpdate(const PatchFileInfo& file);
  int InstallGamePage();
  // Copies source to destination without its container markers; sets m_bUserXdel for a delta.
  bool DoAnalysisFile(const std::string& source, const std::string& destination);

  // Removes the working folder an ended or interrupted run left, unless a step still waits in
  // its commit journal for files staged there.
  static void CleanWorkingFolder();

  const std::string& GetVersionOld() const { return m_strVersionOld; }
  const std::string& GetVersionNew() const { return m_strVersionNew; }

 private:
  // Where a described file with relative path p lives while a step is applied: unpacked from its
  // package ("TempUpdata\\Unzip\\" + p), prepared or intermediate ("TempUpdata\\" + p), and
  // installed (client directory + "\\" + p).
  struct FilePlaces {
    std::string unpacked;
    std::string prepared;
    std::string installed;
  };

  void Notify(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  // The places of a described file; false (logged) when its path would leave the folders.
  bool PlacesOf(const PatchFileInfo& file, FilePlaces* places);
  // Prepares the new and changed files of the step, several at a time, and reports each in the
  // step's order; fills described with every counted file and its places.
  int PrepareDescribedFiles(std::vector<std::pair<const PatchFileInfo*, FilePlaces>>* described, int32_t* position);
  bool PrepareOne(const PatchFileInfo& file, const FilePlaces& at);
  void ReportPrepared(const StepFileOutcome& outcome);
  // The install step of UpdatePatchFile: every prepared file moves into the client directory as
  // one step that a crash cannot leave half done (CommitJournal), the game information file last.
  int InstallPreparedFiles(const std::vector<std::pair<const PatchFileInfo*, FilePlaces>>& described);
  int CheckInstallable(const PatchFileInfo& file, const FilePlaces& at);
  // The unpacked install packages move from the staging folder into the game root.
  bool MoveStagedInstall();

  platform::WindowHandle m_hWnd;
  std::string m_strClientDir;
  std::string m_strPatchInfoName;
  std::string m_strPatchDir;
  std::string m_strVersionOld;
  std::string m_strVersionNew;
  bool m_bUserXdel = false;
  std::vector<PatchPackageInfo> m_packages;
  int32_t m_nFileCount = 0;
  int32_t m_nNewCount = 0;
  int32_t m_nUpdateCount = 0;
  int32_t m_nDeleteCount = 0;
  std::string m_strPackageInfoPath;
  std::string m_strPackageDir;
};
