/*
 * Reads and writes minisign key files: the base64 payload line is decoded and split at fixed
 * offsets. The secret part is optionally XORed with an scrypt stream of the password and checked
 * against a BLAKE2b-256 checksum. ParseSecretKey and FormatSecretKeyFile use the same layout, and
 * PublicKeyOf takes the public half out of the 64-byte secret key. The secret-key and generation
 * functions first check SodiumReady.
 */
#include "common/signing/MinisignKeys.h"

#include <sodium.h>

#include <cstdint>
#include <cstdio>

#include "common/signing/Base64.h"
#include "common/signing/Sodium.h"

namespace signing {
namespace {

const char kEd[] = "Ed";
const char kScrypt[] = "Sc";
const char kBlake2[] = "B2";
// With the 8 ops bytes and 8 mem bytes, this salt size places the secret part at offset 6 + 32 +
// 16 = 54.
constexpr size_t kSaltBytes = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
constexpr size_t kChecksumBytes = crypto_generichash_BYTES;
// 8 + 64 + 32 = 104 bytes; this is the span the password stream covers.
constexpr size_t kSecretPartBytes = kKeyIdBytes + crypto_sign_SECRETKEYBYTES + kChecksumBytes;
// 2 + 2 + 2 + 32 + 8 + 8 + 104 = 158 decoded bytes; no other length parses.
constexpr size_t kSecretFileBytes = 2 + 2 + 2 + kSaltBytes + 8 + 8 + kSecretPartBytes;
// 2 + 8 + 32 = 42 decoded bytes.
constexpr size_t kPublicFileBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;

// The second line of a key file, or the text itself when it is a single line.
std::string PayloadLine(const std::string& text) {
  size_t newline = text.find('\n');
  // Without the comment header, or without a newline, the whole text is taken as the payload; a
  // '\r' left at the end of the second line is trimmed later by FromBase64.
  if (text.compare(0, 18, "untrusted comment:") != 0 || newline == std::string::npos) return text;
  std::string rest = text.substr(newline + 1);
  size_t end = rest.find('\n');
  return end == std::string::npos ? rest : rest.substr(0, end);
}

std::string LittleEndian64(uint64_t value) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

uint64_t ReadLittleEndian64(const std::string& bytes, size_t at) {
  uint64_t value = 0;
  // Reads the eight bytes starting at at, highest byte first, so 01 02 00 00 00 00 00 00 gives
  // 0x0201 = 513; the caller must make sure eight bytes are there.
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

std::string Checksum(const std::string& keyId, const std::string& key) {
  // BLAKE2b-256 (crypto_generichash_BYTES) of "Ed", the key id and the 64-byte key, matching the
  // layout in the file.
  const std::string input = std::string(kEd, 2) + keyId + key;
  unsigned char digest[kChecksumBytes];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr,
                     0);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// XORs the secret part with the scrypt stream of the password (encrypting and decrypting alike).
bool ApplyPassword(std::string* secretPart, const std::string& password, const std::string& salt, uint64_t ops,
                   uint64_t mem) {
  std::string stream(secretPart->size(), '\0');
  // When parsing, ops and mem come from the file itself and set how much time and memory the
  // derivation takes; on failure the secret part is left as it was.
  if (crypto_pwhash_scryptsalsa208sha256(
          reinterpret_cast<unsigned char*>(stream.data()), stream.size(), password.data(), password.size(),
          reinterpret_cast<const unsigned char*>(salt.data()), ops, static_cast<size_t>(mem)) != 0) {
    return false;
  }
  // XOR is its own inverse, so the same call encrypts when formatting and decrypts when parsing.
  for (size_t i = 0; i < stream.size(); ++i) (*secretPart)[i] = static_cast<char>((*secretPart)[i] ^ stream[i]);
  sodium_memzero(stream.data(), stream.size());
  return true;
}

}  // namespace

std::string KeyIdText(const std::string& keyId) {
  char text[17];
  // Sixteen hex digits plus the terminating zero fill the 17-byte buffer; keyId must hold at least
  // eight bytes.
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(ReadLittleEndian64(keyId, 0)));
  return text;
}

bool ParsePublicKey(const std::string& text, PublicKey* key, std::string* error) {
  std::string bytes;
  // The length is checked before the algorithm tag, so a payload of the wrong size reports "not a
  // minisign public key".
  if (!FromBase64(PayloadLine(text), &bytes) || bytes.size() != kPublicFileBytes) {
    *error = "not a minisign public key";
    return false;
  }
  if (bytes.compare(0, 2, kEd) != 0) {
    *error = "the public key is not an Ed25519 key";
    return false;
  }
  key->keyId = bytes.substr(2, kKeyIdBytes);
  key->key = bytes.substr(2 + kKeyIdBytes);
  return true;
}

std::string PublicKeyLine(const PublicKey& key) {
  return ToBase64(std::string(kEd, 2) + key.keyId + key.key);
}

std::string FormatPublicKeyFile(const PublicKey& key) {
  return "untrusted comment: minisign public key " + KeyIdText(key.keyId) + "\n" + PublicKeyLine(key) + "\n";
}

bool SecretKeyNeedsPassword(const std::string& text) {
  std::string bytes;
  // Malformed text also gives false, so false does not mean the key will parse.
  return FromBase64(PayloadLine(text), &bytes) && bytes.size() == kSecretFileBytes && bytes.compare(2, 2, kScrypt) == 0;
}

bool ParseSecretKey(const std::string& text, const std::string& password, SecretKey* key, std::string* error) {
  std::string bytes;
  if (!SodiumReady()) {
    *error = "libsodium cannot be initialised";
    return false;
  }
  if (!FromBase64(PayloadLine(text), &bytes) || bytes.size() != kSecretFileBytes) {
    *error = "not a minisign secret key";
    return false;
  }
  // Bytes 0-1 name the signature algorithm and bytes 4-5 the checksum; bytes 2-3, the key
  // derivation, are checked next.
  if (bytes.compare(0, 2, kEd) != 0 || bytes.compare(4, 2, kBlake2) != 0) {
    *error = "the secret key is not an Ed25519 key with a BLAKE2b checksum";
    return false;
  }
  const bool encrypted = bytes.compare(2, 2, kScrypt) == 0;
  // Only "Sc" or two zero bytes are accepted.
  if (!encrypted && bytes.compare(2, 2, std::string(2, '\0')) != 0) {
    *error = "the secret key uses an unknown key derivation";
    return false;
  }
  const std::string salt = bytes.substr(6, kSaltBytes);
  const uint64_t ops = ReadLittleEndian64(bytes, 6 + kSaltBytes);
  const uint64_t mem = ReadLittleEndian64(bytes, 6 + kSaltBytes + 8);
  // Salt at 6, ops at 38, mem at 46, and the 104-byte secret part from 54 to the end.
  std::string secretPart = bytes.substr(6 + kSaltBytes + 16);
  // An unencrypted key skips the derivation, so its password is never used.
  if (encrypted && !ApplyPassword(&secretPart, password, salt, ops, mem)) {
    *error = "cannot derive the key from the password (out of memory?)";
    return false;
  }
  const std::string keyId = secretPart.substr(0, kKeyIdBytes);
  const std::string sk = secretPart.substr(kKeyIdBytes, crypto_sign_SECRETKEYBYTES);
  const std::string checksum = secretPart.substr(kKeyIdBytes + crypto_sign_SECRETKEYBYTES);
  sodium_memzero(secretPart.data(), secretPart.size());
  // minisign 0.11 leaves the checksum of an unencrypted key ("minisign -G -W") zero.
  const bool unchecked = !encrypted && checksum == std::string(kChecksumBytes, '\0');
  // A wrong password XORs out garbage, so the checksum is how it is caught; the same mismatch on
  // an unencrypted key means the file is damaged.
  if (!unchecked && Checksum(keyId, sk) != checksum) {
    *error = encrypted ? "wrong password for the secret key" : "the secret key is damaged (checksum)";
    return false;
  }
  // The output key is written only after every check has passed.
  key->keyId = keyId;
  key->key = sk;
  return true;
}

bool FormatSecretKeyFile(const SecretKey& key, const std::string& password, const std::string& comment,
                         std::string* text, std::string* error) {
  if (!SodiumReady()) {
    *error = "libsodium cannot be initialised";
    return false;
  }
  std::string salt(kSaltBytes, '\0');
  // With an empty password the salt, ops and mem stay zero in the file.
  uint64_t ops = 0, mem = 0;
  // The checksum is always computed here, also for an unencrypted key.
  std::string secretPart = key.keyId + key.key + Checksum(key.keyId, key.key);
  if (!password.empty()) {
    // A fresh salt on each call, so formatting the same key twice with a password gives different
    // text.
    randombytes_buf(salt.data(), salt.size());
    ops = crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE;
    mem = crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE;
    if (!ApplyPassword(&secretPart, password, salt, ops, mem)) {
      *error = "cannot derive the key from the password (out of memory?)";
      return false;
    }
  }
  const std::string bytes = std::string(kEd, 2) + (password.empty() ? std::string(2, '\0') : std::string(kScrypt, 2)) +
                            std::string(kBlake2, 2) + salt + LittleEndian64(ops) + LittleEndian64(mem) + secretPart;
  *text = "untrusted comment: " + comment + "\n" + ToBase64(bytes) + "\n";
  return true;
}

bool GenerateKeyPair(SecretKey* secret, PublicKey* pub) {
  if (!SodiumReady()) return false;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  std::string keyId(kKeyIdBytes, '\0');
  // The key id is random and independent of the key pair.
  randombytes_buf(keyId.data(), keyId.size());
  secret->keyId = keyId;
  secret->key.assign(reinterpret_cast<const char*>(sk), sizeof sk);
  // The key's bytes are now in secret->key, so the local array can be wiped.
  sodium_memzero(sk, sizeof sk);
  *pub = PublicKeyOf(*secret);
  return true;
}

// Needs the 64-byte key; the public key is taken from offset 64 - 32 = 32.
PublicKey PublicKeyOf(const SecretKey& secret) {
  // libsodium's secret key is the seed followed by the public key.
  return {secret.keyId, secret.key.substr(crypto_sign_SECRETKEYBYTES - crypto_sign_PUBLICKEYBYTES)};
}

}  // namespace signing
