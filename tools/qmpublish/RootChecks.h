// The checks of a server root. Each check looks at one side of the root and adds one line per
// problem; 'verify' runs them all, 'status' the quick ones. Another check (signatures, say) is one
// more entry in the list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/qmpublish/ServerRoot.h"

namespace qmpublish {

struct RootCheck {
  const char* name;  // "version files", "file lists", ...
  bool quick;        // cheap enough for 'status'
  std::function<void(const ServerRootState& state, std::vector<std::string>* problems)> run;
};

std::vector<RootCheck> StandardRootChecks();

}  // namespace qmpublish
