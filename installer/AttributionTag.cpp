/*
 * Derives a campaign tag from the running program's own file name and stores it in the registry.
 * StoreAttributionTag passes the executable's base name to CampaignTagFromFileName, which splits
 * it on dots, and writes any non-empty result converted from code page 936 to UTF-16.
 */
#include "installer/AttributionTag.h"

#include <vector>

#include "common/telemetry/Attribution.h"
#include "common/telemetry/RegistryText.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/path.h"

std::string CampaignTagFromFileName(const std::string& fileName) {
  constexpr size_t kMaxName = 260;
  const std::string name = fileName.substr(0, kMaxName);
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    // Empty pieces are skipped, so "a..b" yields only "a" and "b".
    if (dot > start) pieces.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  return pieces.size() > 5 ? pieces[4] : std::string();
}

void StoreAttributionTag() {
  const std::string tag = CampaignTagFromFileName(platform::BaseName(platform::OwnExecutablePath()));
  if (tag.empty()) return;
  WriteRegValue(kCampaignTagValueName, platform::Cp936ToUtf16(tag), REG_SZ_TYPE, GameRegistryKey());
}
