// Making what is already on disk last: sync one file's content, or one folder's names, to the
// disk (for files placed by renames, whose bytes were written by someone else).
#pragma once

#include <string>

namespace platform {

// Syncs a file's content (system path). False when it cannot be opened or synced.
bool SyncFile(const std::string& path);
// Syncs a folder, so that names made, renamed or removed in it last. A file system that cannot
// sync folders (EINVAL) counts as success.
bool SyncFolder(const std::string& folder);

}  // namespace platform
