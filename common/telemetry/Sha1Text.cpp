/*
 * Hashes a byte string with Crypto++ SHA-1 and hex-encodes the digest in lower case.
 */
#include "common/telemetry/Sha1Text.h"

#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/sha.h>

std::string Sha1LowerHex(const std::string& bytes) {
  std::string hex;
  CryptoPP::SHA1 hash;
  // With pumpAll true, the whole input runs through at once; the source owns and deletes the
  // filter chain it is given.
  CryptoPP::StringSource source(
      bytes, true, new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
  return hex;
}
