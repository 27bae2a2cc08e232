// The game information file of a folder: version and file list, as the launcher reads it.
#pragma once

#include <string>

namespace qmpublish {

// The plain text of the game information file for every file below folder (an OS path) except
// the relative path `skip` (code page 936, "\\" separators; empty: none). False with a message
// for a name or file the launcher could not read back.
bool BuildGameInfoText(const std::string& folder, const std::string& cp936Version, const std::string& skip,
                       std::string* text, std::string* error);

// The same text enciphered with the launcher's key.
bool EncipherGameInfo(const std::string& text, std::string* enciphered, std::string* error);

}  // namespace qmpublish
