// Detached signatures in minisign's ".minisig" format, prehashed variant:
//
//   "untrusted comment: <text>\n"
//   base64("ED" keyid[8] signature[64]) "\n"        signature of BLAKE2b-512(message)
//   "trusted comment: <text>\n"
//   base64(global signature[64]) "\n"               signature of signature[64] + trusted comment
//
// "minisign -V" accepts what SignMessage writes; VerifyMessage accepts what "minisign -S" writes
// (and the older unhashed "Ed" variant).
#pragma once

#include <string>

#include "common/signing/MinisignKeys.h"

namespace signing {

// The .minisig text of a message; false only when libsodium cannot be initialised.
bool SignMessage(const SecretKey& key, const std::string& message, const std::string& trustedComment,
                 std::string* signatureText);

enum class SignatureCheck {
  kValid,
  kMalformed,     // not a minisign signature
  kOtherKey,      // made with a key whose id differs from the public key's
  kBadSignature,  // the signature or the trusted comment does not verify
};

// Checks a message against its .minisig text. The trusted comment is given back when valid.
SignatureCheck VerifyMessage(const PublicKey& key, const std::string& message, const std::string& signatureText,
                             std::string* trustedComment);
const char* SignatureCheckText(SignatureCheck check);

}  // namespace signing
