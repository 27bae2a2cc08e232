// Standard base64 (with padding), as minisign writes its keys and signatures.
#pragma once

#include <string>

namespace signing {

std::string ToBase64(const std::string& bytes);
// False for text that is not base64 (surrounding blanks are ignored).
bool FromBase64(const std::string& text, std::string* bytes);

}  // namespace signing
