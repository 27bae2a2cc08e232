// The install attribution: the campaign tag the installer stored, as it travels in events.
#pragma once

#include <string>

// Registry value of the game's key that holds the campaign tag (REG_SZ).
constexpr const char* kCampaignTagValueName = "gclidshort";

// "gclid", 0x02 and the campaign tag; empty when the tag is missing or empty.
std::u16string GetAttributionText();
