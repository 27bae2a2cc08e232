// The campaign tag the installer carries in its own file name
// ("QMDownloader.a.b.c.T123.exe" carries "T123").
#pragma once

#include <string>

// The fifth of the non-empty pieces between "." of the file name (at most 260 characters of
// it), when there are more than five pieces; otherwise empty.
std::string CampaignTagFromFileName(const std::string& fileName);

// Worker body started when the installer window opens: stores the tag of the program's own
// file name as text value "gclidshort" of the game's key below the current user. Without a tag
// nothing is written, and a stored tag stays.
void StoreAttributionTag();
