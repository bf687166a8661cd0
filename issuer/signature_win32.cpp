// SHA-256 and ECDSA P-256 through CNG (bcrypt.dll, Windows Vista and
// later), the PEM text through crypt32's Base64 calls. Only the calls that
// Windows 7 has: the hash goes through BCryptCreateHash, not BCryptHash.
//
// The PKCS #8 framing of the key (a few fixed DER bytes around the private
// scalar and the public point) is read and written here: Wine's crypt32
// has neither PKCS_PRIVATE_KEY_INFO nor X509_ECC_PRIVATE_KEY, and one road
// for both systems is the one that the tests under Wine check.
#include <windows.h>
// windows.h first: the others rest on its types.
#include <bcrypt.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "issuer/signature.h"
#include "text/showable.h"
#include "text/hex.h"

namespace mc {
namespace {

constexpr ULONG kCoordinateBytes = 32;
constexpr ULONG kPublicBlobBytes = sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateBytes;
constexpr ULONG kPrivateBlobBytes = sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateBytes;
constexpr std::uint8_t kUncompressedPoint = 0x04;
// The status of a call that had no provider to go to (STATUS_NOT_SUPPORTED).
constexpr NTSTATUS kNoProvider = static_cast<NTSTATUS>(0xC00000BBu);

bool Succeeded(NTSTATUS status) { return status >= 0; }

std::string StatusText(NTSTATUS status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

// The providers, opened once for the process: an open takes milliseconds,
// and CNG's handles serve any number of threads.
BCRYPT_ALG_HANDLE OpenProvider(LPCWSTR algorithm) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0))) return nullptr;
  return provider;
}

BCRYPT_ALG_HANDLE EcdsaProvider() {
  static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
  return provider;
}

BCRYPT_ALG_HANDLE Sha256Provider() {
  static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_SHA256_ALGORITHM);
  return provider;
}

struct KeyHandleCloser {
  void operator()(void* key) const { BCryptDestroyKey(static_cast<BCRYPT_KEY_HANDLE>(key)); }
};
using KeyHandle = std::unique_ptr<void, KeyHandleCloser>;

// Wipes a buffer of private bytes when it goes out of scope, on every path.
template <typename Bytes>
class Wiped {
 public:
  explicit Wiped(Bytes& bytes) : bytes_(bytes) {}
  ~Wiped() { SecureZeroMemory(bytes_.data(), bytes_.size() * sizeof(bytes_[0])); }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;

 private:
  Bytes& bytes_;
};

KeyHandle ImportPublic(const PublicKey& key) {
  if (key[0] != kUncompressedPoint || EcdsaProvider() == nullptr) return nullptr;
  std::array<std::uint8_t, kPublicBlobBytes> blob{};
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateBytes};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, key.data() + 1, 2 * kCoordinateBytes);
  BCRYPT_KEY_HANDLE handle = nullptr;
  if (!Succeeded(BCryptImportKeyPair(EcdsaProvider(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle,
                                     blob.data(), kPublicBlobBytes, 0))) {
    return nullptr;
  }
  return KeyHandle(handle);
}

std::optional<PublicKey> ExportPublic(BCRYPT_KEY_HANDLE key) {
  std::array<std::uint8_t, kPublicBlobBytes> blob{};
  ULONG written = 0;
  if (!Succeeded(BCryptExportKey(key, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob.data(), kPublicBlobBytes,
                                 &written, 0)) ||
      written != kPublicBlobBytes) {
    return std::nullopt;
  }
  PublicKey point{};
  point[0] = kUncompressedPoint;
  std::memcpy(point.data() + 1, blob.data() + sizeof(BCRYPT_ECCKEY_BLOB), 2 * kCoordinateBytes);
  return point;
}

std::optional<Signature> SignWith(BCRYPT_KEY_HANDLE key, std::string_view message) {
  Sha256Digest digest = Sha256(message);
  Signature signature{};
  ULONG written = 0;
  if (!Succeeded(BCryptSignHash(key, nullptr, digest.data(), kSha256Bytes, signature.data(),
                                kSignatureBytes, &written, 0)) ||
      written != kSignatureBytes) {
    return std::nullopt;
  }
  return signature;
}

bool VerifyWith(BCRYPT_KEY_HANDLE key, std::string_view message, const Signature& signature) {
  Sha256Digest digest = Sha256(message);
  Signature copy = signature;  // CNG takes the signature's bytes as not const
  return Succeeded(BCryptVerifySignature(key, nullptr, digest.data(), kSha256Bytes, copy.data(),
                                         kSignatureBytes, 0));
}

// --- The key's PKCS #8 framing (RFC 5208, RFC 5915), DER.

constexpr std::string_view kPemBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kPemEnd = "-----END PRIVATE KEY-----";

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kObjectIdentifier = 0x06;
constexpr std::uint8_t kParametersTag = 0xA0;  // ECPrivateKey's [0]
constexpr std::uint8_t kPublicKeyTag = 0xA1;   // ECPrivateKey's [1]

// id-ecPublicKey (1.2.840.10045.2.1) and prime256v1 (1.2.840.10045.3.1.7),
// the contents of their OBJECT IDENTIFIERs.
constexpr std::array<std::uint8_t, 7> kEcPublicKeyOid{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
constexpr std::array<std::uint8_t, 8> kP256Oid{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};

// The key as `openssl genpkey -algorithm EC -pkeyopt
// ec_paramgen_curve:P-256` writes it: the private scalar goes at
// kScalarAt, the public point (04, X, Y) at kPointAt.
constexpr std::array<std::uint8_t, 138> kPkcs8Frame{
    0x30, 0x81, 0x87,                                            // PrivateKeyInfo
    0x02, 0x01, 0x00,                                            // version 0
    0x30, 0x13,                                                  // AlgorithmIdentifier
    0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01,        // id-ecPublicKey
    0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07,  // prime256v1
    0x04, 0x6D,                                                  // privateKey
    0x30, 0x6B,                                                  // ECPrivateKey
    0x02, 0x01, 0x01,                                            // version 1
    0x04, 0x20,                                                  // the scalar, 32 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xA1, 0x44,        // [1] publicKey
    0x03, 0x42, 0x00,  // BIT STRING, no unused bits
    0x04,              // the uncompressed point, X and Y
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::size_t kScalarAt = 36;
constexpr std::size_t kPointAt = 73;

// One DER element after another, in the bytes of a constructed one.
class DerReader {
 public:
  explicit DerReader(std::string_view bytes) : rest_(bytes) {}

  // The contents of the next element if its tag is `tag`.
  std::optional<std::string_view> Take(std::uint8_t tag) {
    if (rest_.size() < 2 || static_cast<std::uint8_t>(rest_[0]) != tag) return std::nullopt;
    std::size_t length = static_cast<std::uint8_t>(rest_[1]);
    std::size_t header = 2;
    if (length >= 0x80) {
      const std::size_t count = length - 0x80;  // long form: that many length bytes
      if (count < 1 || count > 2 || rest_.size() < 2 + count) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) {
        length = length << 8 | static_cast<std::uint8_t>(rest_[2 + i]);
      }
      if (length < 0x80 || (count == 2 && length < 0x100)) return std::nullopt;  // not DER
      header += count;
    }
    if (rest_.size() - header < length) return std::nullopt;
    std::string_view contents = rest_.substr(header, length);
    rest_.remove_prefix(header + length);
    return contents;
  }

  bool Next(std::uint8_t tag) const {
    return !rest_.empty() && static_cast<std::uint8_t>(rest_[0]) == tag;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

template <std::size_t n>
bool Equal(std::string_view bytes, const std::array<std::uint8_t, n>& expected) {
  return bytes.size() == n && std::memcmp(bytes.data(), expected.data(), n) == 0;
}

// An OBJECT IDENTIFIER's contents as dotted digits, for the refusals.
std::string OidText(std::string_view contents) {
  std::vector<BYTE> element{kObjectIdentifier, static_cast<BYTE>(contents.size())};
  element.insert(element.end(), contents.begin(), contents.end());
  LPSTR* oid = nullptr;
  DWORD size = 0;
  if (contents.size() >= 0x80 ||
      !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_OBJECT_IDENTIFIER, element.data(),
                           static_cast<DWORD>(element.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                           &oid, &size)) {
    return "(unreadable)";
  }
  std::string text = *oid;
  LocalFree(oid);
  return text;
}

std::nullopt_t Damaged(std::string& error, std::string_view detail = {}) {
  error = "this PEM key's content is no PKCS #8 private key" + std::string(detail);
  return std::nullopt;
}

struct KeyParts {
  std::string_view scalar;  // 32 bytes
  std::string_view point;   // 04, X, Y
};

// The scalar and the point of a PKCS #8 P-256 key, or why not. The curve
// may stand in the algorithm's parameters (as OpenSSL writes it) and in
// ECPrivateKey's own [0] too; the public point must be there, since CNG
// takes a private key with its point only.
std::optional<KeyParts> ReadPkcs8(std::string_view der, std::string& error) {
  DerReader outer(der);
  const auto info = outer.Take(kSequence);
  if (!info || !outer.AtEnd()) return Damaged(error);
  DerReader fields(*info);
  const auto version = fields.Take(kInteger);
  const auto algorithm = fields.Take(kSequence);
  const auto privateKey = fields.Take(kOctetString);
  if (!version || !algorithm || !privateKey || *version != std::string_view("\0", 1)) {
    return Damaged(error);
  }
  // Attributes ([0]) may follow; a key has no use for them.
  DerReader identifier(*algorithm);
  const auto algorithmOid = identifier.Take(kObjectIdentifier);
  if (!algorithmOid) return Damaged(error);
  if (!Equal(*algorithmOid, kEcPublicKeyOid)) {
    error = "this private key is of the algorithm " + OidText(*algorithmOid) +
            ", not an elliptic-curve key (1.2.840.10045.2.1); only ECDSA over P-256 signs here";
    return std::nullopt;
  }
  const auto curve = identifier.Take(kObjectIdentifier);
  const std::string notP256 =
      " not the curve P-256 (1.2.840.10045.3.1.7), the only one that signs here";
  if (!curve) {
    error =
        "this elliptic-curve key gives its curve's numbers rather than its name; only the"
        " curve P-256 (1.2.840.10045.3.1.7), named, signs here";
    return std::nullopt;
  }
  if (!Equal(*curve, kP256Oid)) {
    error = "this elliptic-curve key is of the curve " + OidText(*curve) + "," + notP256;
    return std::nullopt;
  }
  DerReader ecOuter(*privateKey);
  const auto ecKey = ecOuter.Take(kSequence);
  if (!ecKey || !ecOuter.AtEnd()) return Damaged(error);
  DerReader ec(*ecKey);
  const auto ecVersion = ec.Take(kInteger);
  const auto scalar = ec.Take(kOctetString);
  if (!ecVersion || *ecVersion != std::string_view("\1", 1) || !scalar ||
      scalar->size() != kCoordinateBytes) {
    return Damaged(error);
  }
  if (ec.Next(kParametersTag)) {
    const auto parametersField = ec.Take(kParametersTag);
    if (!parametersField) return Damaged(error);
    DerReader parameters(*parametersField);
    const auto ownCurve = parameters.Take(kObjectIdentifier);
    if (!ownCurve || !Equal(*ownCurve, kP256Oid)) {
      error = "this key's own curve parameters are" + notP256;
      return std::nullopt;
    }
  }
  if (!ec.Next(kPublicKeyTag)) {
    error =
        "this P-256 key holds no public key beside its private one; OpenSSL writes both: "
        "openssl pkey -in OLD.pem -out NEW.pem";
    return std::nullopt;
  }
  const auto publicKeyField = ec.Take(kPublicKeyTag);
  if (!publicKeyField) return Damaged(error);
  DerReader publicKey(*publicKeyField);
  const auto bits = publicKey.Take(kBitString);
  if (!bits || bits->size() != 1 + kPublicKeyBytes || (*bits)[0] != '\0' ||
      static_cast<std::uint8_t>((*bits)[1]) != kUncompressedPoint || !ec.AtEnd()) {
    return Damaged(error, " (its public key is not an uncompressed P-256 point)");
  }
  return KeyParts{*scalar, bits->substr(1)};
}

// The DER between the PEM's two lines, through crypt32's Base64.
std::optional<std::vector<BYTE>> PemContent(std::string_view pem, std::string& error) {
  while (!pem.empty() && (pem.back() == '\n' || pem.back() == '\r' || pem.back() == ' ')) {
    pem.remove_suffix(1);
  }
  if (pem.substr(0, kPemBegin.size()) != kPemBegin ||
      pem.size() < kPemBegin.size() + kPemEnd.size() ||
      pem.substr(pem.size() - kPemEnd.size()) != kPemEnd) {
    error = "this is no unencrypted PEM private key (\"" + std::string(kPemBegin) + "\")";
    return std::nullopt;
  }
  if (pem.size() > 0x10000) {
    error = "the key's text is too long for a PEM key";
    return std::nullopt;
  }
  const std::string_view body =
      pem.substr(kPemBegin.size(), pem.size() - kPemBegin.size() - kPemEnd.size());
  DWORD size = 0;
  if (!CryptStringToBinaryA(body.data(), static_cast<DWORD>(body.size()), CRYPT_STRING_BASE64,
                            nullptr, &size, nullptr, nullptr)) {
    error = "this PEM key's lines are no Base64";
    return std::nullopt;
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(body.data(), static_cast<DWORD>(body.size()), CRYPT_STRING_BASE64,
                            der.data(), &size, nullptr, nullptr)) {
    SecureZeroMemory(der.data(), der.size());
    error = "this PEM key's lines are no Base64";
    return std::nullopt;
  }
  der.resize(size);
  return der;
}

}  // namespace

Sha256Digest Sha256(std::string_view bytes) {
  Sha256Digest digest{};
  const BCRYPT_ALG_HANDLE provider = Sha256Provider();
  DWORD objectSize = 0;
  ULONG written = 0;
  bool done =
      provider != nullptr && Succeeded(BCryptGetProperty(provider, BCRYPT_OBJECT_LENGTH,
                                                         reinterpret_cast<PUCHAR>(&objectSize),
                                                         sizeof objectSize, &written, 0));
  if (done) {
    std::vector<UCHAR> object(objectSize);
    BCRYPT_HASH_HANDLE hash = nullptr;
    done = Succeeded(BCryptCreateHash(provider, &hash, object.data(), objectSize, nullptr, 0, 0));
    if (done) {
      // In pieces of at most 1 GiB: BCryptHashData counts in ULONG.
      constexpr std::size_t kPiece = std::size_t{1} << 30;
      for (std::size_t at = 0; done && at < bytes.size(); at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        done = Succeeded(BCryptHashData(hash,
                                        reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data())),
                                        static_cast<ULONG>(piece.size()), 0));
      }
      done = done && Succeeded(BCryptFinishHash(hash, digest.data(), kSha256Bytes, 0));
      BCryptDestroyHash(hash);
    }
  }
  if (!done) {
    // SHA-256 is in every Windows from Vista on; without it nothing here can
    // be trusted, and a wrong digest must not pass as one.
    std::fputs("bcrypt.dll gives no SHA-256 here\n", stderr);
    std::abort();
  }
  return digest;
}

bool VerifySignature(const PublicKey& key, std::string_view message, const Signature& signature) {
  const KeyHandle handle = ImportPublic(key);
  return handle != nullptr && VerifyWith(handle.get(), message, signature);
}

std::string PublicKeyText(const PublicKey& key) {
  return HexOfBytes(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

std::optional<PublicKey> ReadPublicKeyText(std::string_view text, std::string& error) {
  const std::string digits = std::to_string(2 * kPublicKeyBytes);
  if (text.size() != 2 * kPublicKeyBytes) {
    error = "a public key is " + digits + " hex digits, not " + std::to_string(text.size());
    return std::nullopt;
  }
  PublicKey key{};
  for (std::size_t i = 0; i < kPublicKeyBytes; ++i) {
    int value = 0;
    for (const char digit : text.substr(2 * i, 2)) {
      const int nibble = digit >= '0' && digit <= '9'   ? digit - '0'
                         : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                         : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                        : -1;
      if (nibble < 0) {
        error = "a public key is " + digits +
                " hex digits (0-9, a-f), and this text holds other characters";
        return std::nullopt;
      }
      value = value << 4 | nibble;
    }
    key[i] = static_cast<std::uint8_t>(value);
  }
  if (key[0] != kUncompressedPoint) {
    error = "a public key starts with 04 (the uncompressed point), not " +
            std::string(text.substr(0, 2));
    return std::nullopt;
  }
  // CNG checks the point as it takes it in (Wine's bcrypt does not: see
  // the report of the tests).
  if (ImportPublic(key) == nullptr) {
    error = "these digits are no point of the curve P-256: no public key of a signing key";
    return std::nullopt;
  }
  return key;
}

struct SigningKey::Held {
  KeyHandle key;
  PublicKey point{};
};

SigningKey::SigningKey(std::unique_ptr<Held> held) : held_(std::move(held)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

std::optional<SigningKey> SigningKey::Generate(std::string& error) {
  BCRYPT_KEY_HANDLE handle = nullptr;
  NTSTATUS status = EcdsaProvider() == nullptr
                        ? kNoProvider
                        : BCryptGenerateKeyPair(EcdsaProvider(), &handle, 256, 0);
  KeyHandle key(Succeeded(status) ? handle : nullptr);
  if (key != nullptr) status = BCryptFinalizeKeyPair(key.get(), 0);
  const std::optional<PublicKey> point =
      Succeeded(status) ? ExportPublic(key.get()) : std::optional<PublicKey>();
  if (!point) {
    error = "no new P-256 key could be made (CNG: " + StatusText(status) + ")";
    return std::nullopt;
  }
  return SigningKey(std::make_unique<Held>(Held{std::move(key), *point}));
}

std::optional<SigningKey> SigningKey::FromPem(std::string_view pem, std::string& error) {
  std::optional<std::vector<BYTE>> der = PemContent(pem, error);
  if (!der) return std::nullopt;
  Wiped wipedDer(*der);
  const std::optional<KeyParts> parts =
      ReadPkcs8(std::string_view(reinterpret_cast<const char*>(der->data()), der->size()), error);
  if (!parts) return std::nullopt;

  std::array<std::uint8_t, kPrivateBlobBytes> blob{};
  Wiped wipedBlob(blob);
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, kCoordinateBytes};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, parts->point.data() + 1, 2 * kCoordinateBytes);
  std::memcpy(blob.data() + sizeof header + 2 * kCoordinateBytes, parts->scalar.data(),
              kCoordinateBytes);
  BCRYPT_KEY_HANDLE handle = nullptr;
  const NTSTATUS status =
      EcdsaProvider() == nullptr
          ? kNoProvider
          : BCryptImportKeyPair(EcdsaProvider(), nullptr, BCRYPT_ECCPRIVATE_BLOB, &handle,
                                blob.data(), kPrivateBlobBytes, 0);
  if (!Succeeded(status)) {
    error = "this P-256 key is damaged: CNG does not take it (" + StatusText(status) + ")";
    return std::nullopt;
  }
  PublicKey point{};
  std::memcpy(point.data(), parts->point.data(), kPublicKeyBytes);
  SigningKey key(std::make_unique<Held>(Held{KeyHandle(handle), point}));

  // The two parts must belong together, else every code it signs would fail
  // at the customer's. Windows checks this as it imports; Wine does not, so
  // a signature made here must verify under the file's public key.
  const std::string_view probe = "the private key's public point";
  const std::optional<Signature> signature = SignWith(key.held_->key.get(), probe);
  const KeyHandle publicKey = ImportPublic(point);
  if (!signature || publicKey == nullptr || !VerifyWith(publicKey.get(), probe, *signature)) {
    error = "this P-256 key is damaged: its private and public parts do not belong together";
    return std::nullopt;
  }
  return key;
}

std::string SigningKey::ToPem() const {
  std::array<std::uint8_t, kPrivateBlobBytes> blob{};
  Wiped wipedBlob(blob);
  ULONG written = 0;
  if (!Succeeded(BCryptExportKey(held_->key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                 kPrivateBlobBytes, &written, 0)) ||
      written != kPrivateBlobBytes) {
    // A key that CNG made or took in is exportable (no NCrypt policy holds
    // it); failing here means the process is beyond repair.
    std::fputs("CNG does not give back the private key it holds\n", stderr);
    std::abort();
  }
  std::array<std::uint8_t, kPkcs8Frame.size()> der = kPkcs8Frame;
  Wiped wipedDer(der);
  std::memcpy(der.data() + kScalarAt,
              blob.data() + sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateBytes, kCoordinateBytes);
  std::memcpy(der.data() + kPointAt, held_->point.data(), kPublicKeyBytes);

  // Base64 in lines of 64 ending in LF alone, as OpenSSL writes them.
  constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCR;
  DWORD size = 0;
  CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), kFlags, nullptr, &size);
  std::string lines(size, '\0');
  Wiped wipedLines(lines);
  if (size == 0 || !CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), kFlags,
                                         lines.data(), &size)) {
    std::fputs("crypt32.dll writes no Base64 here\n", stderr);
    std::abort();
  }
  lines.resize(size);
  std::string pem;
  pem.reserve(kPemBegin.size() + lines.size() + kPemEnd.size() + 2);
  pem.append(kPemBegin).append("\n").append(lines).append(kPemEnd).append("\n");
  return pem;
}

PublicKey SigningKey::Public() const { return held_->point; }

std::optional<Signature> SigningKey::Sign(std::string_view message, std::string& error) const {
  std::optional<Signature> signature = SignWith(held_->key.get(), message);
  if (!signature) error = "the message could not be signed (CNG)";
  return signature;
}

}  // namespace mc
