// Procedure 3: brings the installed client to the newest version along the published patch steps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Procedure/ProcedureBase.h"
#include "Procedure/ServerLayout.h"
#include "common/notifications/ProcedureResults.h"

class ProcedureGamePatch : public ProcedureBase {
 public:
  enum Result : int32_t {
    kCancelled = 2,
    kCheckGameInfo = 8,
    kCreateDir = 9,
    kPatchFile = 10,
    kAnalyFile = 11,
    kClientVersion = 12,
    kGameRunning = 13,
    kDownPatchFile = 14,
    kFileUpdate = 15,
    kNoNeed = 16,
    kDone = 17,
  };

  struct PatchStep {
    std::string from, to;
    std::string urls[3];  // step prefix of each base + from + "_" + to
  };

  using ProcedureBase::ProcedureBase;
  int32_t GetId() override { return PROCEDURE_ID_GAME_PATCH; }
  void Init(platform::WindowHandle mainWindow, const std::string& configPath, platform::Event* stopEvent) override;
  int32_t Run() override;
  void SetUrl(std::string url) override { SetBaseUrl(0, url); }
  virtual void SetBackupUrl(std::string url) { SetBaseUrl(1, url); }
  virtual void SetBackupUrl2(std::string url) { SetBaseUrl(2, url); }

 private:
  void SetBaseUrl(int index, const std::string& base) {
    m_bases[index] = ComposeBaseUrls(base, "\\AutoPatch\\AutoPatch.ini", "\\AutoPatch\\AutoPatch_");
  }
  bool ParseVersionNow();
  bool BuildChain();
  int32_t ApplyStep(const PatchStep& step);
  int32_t RunChain();
  // After a successful run the step folders go: no later run needs their packages.
  void CleanWorkingFolders(int32_t result);

  std::vector<PatchStep> m_chain;
  std::map<std::string, PatchStep> m_steps;
  std::string m_strLocalVersion;
  std::string m_strNowVersion;
  BaseUrls m_bases[3];
  std::string m_strLocalHistoryPath = "temp_patch\\AutoPatch.ini";
  std::string m_strStepRoot = "temp_patch";
  std::string m_strGameRoot = "..\\";
};
