// The vendor's signature on a registration code: ECDSA over the curve
// P-256 with SHA-256, from the platform's own cryptography (OpenSSL 3 on
// Linux, CNG's bcrypt.dll on Windows). Nothing here is our own
// cryptography; this is the seam between the two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mc {

// The public key as the build setting and `machinecode-issue keygen` write
// it: the uncompressed point, 0x04 then X and Y, 32 bytes each.
inline constexpr std::size_t kPublicKeyBytes = 65;
// The signature: r then s, 32 bytes each, big-endian (what CNG gives; the
// DER form that OpenSSL gives is converted).
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kSha256Bytes = 32;

using PublicKey = std::array<std::uint8_t, kPublicKeyBytes>;
using Signature = std::array<std::uint8_t, kSignatureBytes>;
using Sha256Digest = std::array<std::uint8_t, kSha256Bytes>;

Sha256Digest Sha256(std::string_view bytes);

// Whether `signature` is the holder of `key`'s signature on `message`.
// False, never an error, for a point not on the curve, r or s out of
// range, or any other signature that does not verify.
bool VerifySignature(const PublicKey& key, std::string_view message, const Signature& signature);

// `key` as 130 hex digits (lower case), the text of the build setting.
std::string PublicKeyText(const PublicKey& key);
// The key of such a text (either case, nothing around it), or nullopt
// with why not in `error`: not 130 hex digits, not starting with 04, or
// not a point of P-256.
std::optional<PublicKey> ReadPublicKeyText(std::string_view text, std::string& error);

// A private key, held by the platform's library and wiped by it when let
// go. Movable, not copyable.
class SigningKey {
 public:
  // A new key from the system's random source; nullopt with why not.
  static std::optional<SigningKey> Generate(std::string& error);
  // The key of a PEM file as keygen writes it ("-----BEGIN PRIVATE
  // KEY-----", unencrypted PKCS #8 of a P-256 key, as `openssl genpkey`
  // writes it too); nullopt with why not, the key's bytes never in it.
  static std::optional<SigningKey> FromPem(std::string_view pem, std::string& error);

  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;
  ~SigningKey();

  // PKCS #8 in PEM, the form FromPem reads.
  std::string ToPem() const;
  PublicKey Public() const;
  // The signature on `message` (SHA-256 inside); nullopt with why not.
  std::optional<Signature> Sign(std::string_view message, std::string& error) const;

  struct Held;  // the platform's handle

 private:
  explicit SigningKey(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
};

}  // namespace mc
