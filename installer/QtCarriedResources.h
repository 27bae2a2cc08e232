// The carried files and their table as resources compiled into the installer (Qt's resource
// system; the build adds them under ":/carried/<key>", see CarriedResourceKey).
#pragma once

#include "installer/CarriedResources.h"

class QtCarriedResources : public CarriedResources {
 public:
  bool Find(uint16_t id, const std::string& type, std::string* bytes) const override;
};

// Registers the carried resources compiled into the program (the build's rcc data); false when
// the program carries none. Call once before the first Find.
bool RegisterCarriedResources();
