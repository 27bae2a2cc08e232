// Ed25519 key pairs in minisign's file formats, so that keys made by "minisign -G" and by
// "qmpublish keygen" are interchangeable.
//
//   public key file:  "untrusted comment: ...\n" base64("Ed" keyid[8] pk[32]) "\n"
//   secret key file:  "untrusted comment: ...\n" base64("Ed" kdf[2] "B2" salt[32] ops[8] mem[8]
//                     keyid[8] sk[64] checksum[32]) "\n"
// The secret part (keyid, sk, checksum) is XORed with an scrypt stream of the password when kdf
// is "Sc"; kdf "\0\0" means unencrypted. The checksum is BLAKE2b-256 of "Ed" keyid sk.
#pragma once

#include <string>

namespace signing {

constexpr size_t kKeyIdBytes = 8;

struct PublicKey {
  std::string keyId;  // 8 bytes
  std::string key;    // 32 bytes
};

struct SecretKey {
  std::string keyId;  // 8 bytes
  std::string key;    // 64 bytes (seed and public key, libsodium's layout)
};

// The key id as minisign prints it: 16 upper-case hex digits of the little-endian number.
std::string KeyIdText(const std::string& keyId);

// Accepts a whole public key file or its base64 line alone (as "minisign -P" takes it).
bool ParsePublicKey(const std::string& text, PublicKey* key, std::string* error);
// The base64 line and the whole file text.
std::string PublicKeyLine(const PublicKey& key);
std::string FormatPublicKeyFile(const PublicKey& key);

// True when the secret key file text is encrypted with a password.
bool SecretKeyNeedsPassword(const std::string& text);
// The password is ignored for an unencrypted key. False with a message for a malformed file or a
// wrong password (the checksum does not match).
bool ParseSecretKey(const std::string& text, const std::string& password, SecretKey* key, std::string* error);
// An empty password writes the key unencrypted.
bool FormatSecretKeyFile(const SecretKey& key, const std::string& password, const std::string& comment,
                         std::string* text, std::string* error);

bool GenerateKeyPair(SecretKey* secret, PublicKey* pub);
PublicKey PublicKeyOf(const SecretKey& secret);

}  // namespace signing
