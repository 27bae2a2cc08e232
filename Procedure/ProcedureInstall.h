// The full install: fetch the published install page's packages and unpack them into the game root.
#pragma once

#include <string>

#include "Procedure/ProcedureBase.h"
#include "Procedure/ServerLayout.h"

class ProcedureInstall : public ProcedureBase {
 public:
  enum Result : int32_t {
    kCancelled = 0,
    kDone = 1,
    kDownVersion = 2,
    kReadVersion = 3,
    kCreateDir = 4,
    kDownIni = 5,
    kCountEntry = 6,
    kFetchEntry = 7,
    kDownPage = 8,
    kUnzipPage = 9,
  };

  using ProcedureBase::ProcedureBase;
  int32_t Run() override;

 protected:
  void SetBaseUrl(int index, const std::string& base) {
    m_bases[index] = ComposeBaseUrls(base, "\\InstallVersion\\version", "\\InstallVersion\\InstallPage_");
  }
  std::string m_strLocalVersionPath = "temp_game_install\\version";
  std::string m_strInstallRoot = "temp_game_install";

 private:
  BaseUrls m_bases[3];
};
