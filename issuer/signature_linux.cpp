// The signature through OpenSSL 3's EVP interface. OpenSSL holds the
// private key and wipes it when it is freed; errors say what failed with
// OpenSSL's reason, never with the key's bytes.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "issuer/signature.h"
#include "text/hex.h"

namespace mc {

namespace {

constexpr std::size_t kCoordinateBytes = 32;
// OpenSSL's name of P-256.
constexpr const char* kCurveName = "prime256v1";

struct Freer {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  void operator()(BIO* bio) const { BIO_free(bio); }
  void operator()(BIGNUM* number) const { BN_free(number); }
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
  void operator()(OSSL_PARAM_BLD* builder) const { OSSL_PARAM_BLD_free(builder); }
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
template <typename T>
using Owned = std::unique_ptr<T, Freer>;

// OpenSSL's reason for the failure just seen, its queue emptied so that
// the next call starts clean.
std::string OpenSslReason() {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason != nullptr ? reason : "no reason given";
}

std::string Failed(std::string_view what) { return std::string(what) + " (OpenSSL: " + OpenSslReason() + ")"; }

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The key of the uncompressed point `key`, checked to lie on P-256.
Owned<EVP_PKEY> PublicKeyOf(const PublicKey& key) {
  Owned<OSSL_PARAM_BLD> builder(OSSL_PARAM_BLD_new());
  if (!builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, key.data(), key.size()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(builder.get()));
  Owned<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* made = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  Owned<EVP_PKEY> publicKey(made);
  Owned<EVP_PKEY_CTX> check(EVP_PKEY_CTX_new_from_pkey(nullptr, publicKey.get(), nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return publicKey;
}

bool HasCurve(EVP_PKEY* key, const char* curve) {
  if (EVP_PKEY_is_a(key, "EC") != 1) return false;
  char name[64] = {};
  std::size_t length = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &length) != 1) {
    ERR_clear_error();
    return false;
  }
  return std::strcmp(name, curve) == 0;
}

// No pass phrase: keygen writes the key unencrypted, and a prompt on the
// terminal is no way to fail.
int NoPassPhrase(char*, int, int, void*) { return 0; }

}  // namespace

struct SigningKey::Held {
  Owned<EVP_PKEY> key;
};

Sha256Digest Sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    // Only a broken OpenSSL fails here; a digest of zeros would hide it.
    throw std::runtime_error(Failed("SHA-256 failed"));
  }
  return digest;
}

bool VerifySignature(const PublicKey& key, std::string_view message, const Signature& signature) {
  const Owned<EVP_PKEY> publicKey = PublicKeyOf(key);
  if (!publicKey) return false;
  Owned<ECDSA_SIG> pair(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(signature.data(), kCoordinateBytes, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + kCoordinateBytes, kCoordinateBytes, nullptr);
  if (!pair || r == nullptr || s == nullptr || ECDSA_SIG_set0(pair.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    ERR_clear_error();
    return false;
  }
  unsigned char* der = nullptr;
  const int derLength = i2d_ECDSA_SIG(pair.get(), &der);
  if (derLength <= 0) {
    ERR_clear_error();
    return false;
  }
  Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
  const bool verified =
      context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, publicKey.get()) == 1 &&
      EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derLength), Bytes(message), message.size()) == 1;
  OPENSSL_free(der);
  ERR_clear_error();
  return verified;
}

std::string PublicKeyText(const PublicKey& key) {
  return HexOfBytes(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), HexCase::kLower);
}

std::optional<PublicKey> ReadPublicKeyText(std::string_view text, std::string& error) {
  const std::string digits = std::to_string(kPublicKeyBytes * 2);
  if (text.size() != kPublicKeyBytes * 2) {
    error = "a public key is " + digits + " hex digits, not " + std::to_string(text.size());
    return std::nullopt;
  }
  const std::optional<std::string> bytes = BytesOfHex(text);
  if (!bytes) {
    error = "a public key is " + digits + " hex digits (0-9, a-f), and this text holds other characters";
    return std::nullopt;
  }
  if ((*bytes)[0] != '\x04') {
    error = "a public key starts with 04 (the uncompressed point), not " + std::string(text.substr(0, 2));
    return std::nullopt;
  }
  PublicKey key{};
  std::memcpy(key.data(), bytes->data(), key.size());
  if (!PublicKeyOf(key)) {
    error = "these digits are no point of the curve P-256: no public key of a signing key";
    return std::nullopt;
  }
  return key;
}

SigningKey::SigningKey(std::unique_ptr<Held> held) : held_(std::move(held)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

std::optional<SigningKey> SigningKey::Generate(std::string& error) {
  EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (made == nullptr) {
    error = Failed("no new P-256 key could be made");
    return std::nullopt;
  }
  return SigningKey(std::make_unique<Held>(Held{Owned<EVP_PKEY>(made)}));
}

std::optional<SigningKey> SigningKey::FromPem(std::string_view pem, std::string& error) {
  if (pem.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error = "the key's text is too long for a PEM key";
    return std::nullopt;
  }
  Owned<BIO> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  EVP_PKEY* read = input ? PEM_read_bio_PrivateKey(input.get(), nullptr, NoPassPhrase, nullptr) : nullptr;
  if (read == nullptr) {
    error = Failed("this is no unencrypted PEM private key (\"-----BEGIN PRIVATE KEY-----\")");
    return std::nullopt;
  }
  Owned<EVP_PKEY> key(read);
  if (!HasCurve(key.get(), kCurveName)) {
    error = "this private key is not one of ECDSA over the curve P-256, the only kind that signs here";
    return std::nullopt;
  }
  Owned<EVP_PKEY_CTX> check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_check(check.get()) != 1) {
    error = Failed("this P-256 key is damaged: its private and public parts do not belong together");
    return std::nullopt;
  }
  return SigningKey(std::make_unique<Held>(Held{std::move(key)}));
}

std::string SigningKey::ToPem() const {
  // Memory of OpenSSL's secure kind, wiped when freed.
  Owned<BIO> output(BIO_new(BIO_s_secmem()));
  if (!output || PEM_write_bio_PrivateKey(output.get(), held_->key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    throw std::runtime_error(Failed("the key could not be written as PEM"));
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(output.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

PublicKey SigningKey::Public() const {
  BIGNUM* x = nullptr;
  BIGNUM* y = nullptr;
  const bool got = EVP_PKEY_get_bn_param(held_->key.get(), OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
                   EVP_PKEY_get_bn_param(held_->key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1;
  const Owned<BIGNUM> ownedX(x), ownedY(y);
  PublicKey key{};
  key[0] = 0x04;
  if (!got || BN_bn2binpad(x, key.data() + 1, kCoordinateBytes) != kCoordinateBytes ||
      BN_bn2binpad(y, key.data() + 1 + kCoordinateBytes, kCoordinateBytes) != kCoordinateBytes) {
    throw std::runtime_error(Failed("the key's public point could not be read"));
  }
  return key;
}

std::optional<Signature> SigningKey::Sign(std::string_view message, std::string& error) const {
  Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
  std::size_t derLength = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, held_->key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &derLength, Bytes(message), message.size()) != 1) {
    error = Failed("the message could not be signed");
    return std::nullopt;
  }
  std::string der(derLength, '\0');
  unsigned char* derBytes = reinterpret_cast<unsigned char*>(der.data());
  if (EVP_DigestSign(context.get(), derBytes, &derLength, Bytes(message), message.size()) != 1) {
    error = Failed("the message could not be signed");
    return std::nullopt;
  }
  const unsigned char* reading = derBytes;
  Owned<ECDSA_SIG> pair(d2i_ECDSA_SIG(nullptr, &reading, static_cast<long>(derLength)));
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  if (pair) ECDSA_SIG_get0(pair.get(), &r, &s);
  Signature signature{};
  if (!pair || BN_bn2binpad(r, signature.data(), kCoordinateBytes) != kCoordinateBytes ||
      BN_bn2binpad(s, signature.data() + kCoordinateBytes, kCoordinateBytes) != kCoordinateBytes) {
    error = Failed("OpenSSL's signature could not be read as r and s");
    return std::nullopt;
  }
  return signature;
}

}  // namespace mc
