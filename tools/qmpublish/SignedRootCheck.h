// The signature check of a server root before it is deployed: what a launcher built with the
// public key would accept. For every area present: the manifest's signature verifies, it names
// its own area and has not expired, every file it names is there with its size and SHA-256, and
// every file of the area is named (the launcher refuses unnamed files).
#pragma once

#include <string>
#include <vector>

#include "common/signing/MinisignKeys.h"

namespace qmpublish {

// True when every area verifies; otherwise false with one line per problem. An area without
// a manifest is a problem (a launcher with a key refuses it); a root without any area too.
bool CheckSignedRoot(const std::string& root, const signing::PublicKey& key, std::vector<std::string>* problems);

}  // namespace qmpublish
