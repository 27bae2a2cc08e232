/*
 * Builds the attribution field from the stored campaign tag; a failed or empty read gives empty
 * text.
 */
#include "common/telemetry/Attribution.h"

#include "common/telemetry/RegistryText.h"

std::u16string GetAttributionText() {
  std::u16string tag;
  ReadRegText(kCampaignTagValueName, GameRegistryKey(), &tag);
  if (tag.empty()) return u"";
  return u"gclid" + std::u16string(1, u'\x02') + tag;
}
