// libsodium's one-time initialisation, done on first use by every entry that needs randomness
// or the fast implementations.
#pragma once

namespace signing {

// False when libsodium cannot be initialised (no random source).
bool SodiumReady();

}  // namespace signing
