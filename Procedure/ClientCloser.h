// Closing a running game client before its files are changed, with the user's consent.
#pragma once

#include "platform/message_window.h"

// Asks (owned by owner) whether the running "Gearhollow.exe" of this game root (the parent of the
// launcher folder, the current directory) may be closed and ends it without
// waiting for it to go. True when no client runs or it was ended; false when the user keeps it,
// or when ending it fails (logged with source and terminateFailLine and the system error code).
bool CloseRunningClient(platform::WindowHandle owner, const char* source, int terminateFailLine);
