/*
 * Initialises libsodium once and reports whether it succeeded.
 */
#include "common/signing/Sodium.h"

#include <sodium.h>

namespace signing {

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace signing
