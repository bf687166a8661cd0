#include "issuer/signature.h"

#include <gtest/gtest.h>

#include <cstring>

#include "text/hex.h"

namespace mc {
namespace {

// Throwaway keys of the test, made once with `openssl genpkey`: nothing
// was ever signed with them but these tests.
constexpr std::string_view kOpenSslP256Pem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgFE84w+2JxoKjGwpq\n"
    "lUfRNkHgAvhyAIWU/y0CFErqwyihRANCAASNpwE2CJesPQl0z7VWPF03VLXzCn81\n"
    "I8picgmPNQL1NKM7UwiWHSMvhDjqVG9LzGnh1jGRMrXFSyKCEiE8bPFg\n"
    "-----END PRIVATE KEY-----\n";
// Its public key, as Python's cryptography gives it.
constexpr std::string_view kOpenSslP256Public =
    "048da701360897ac3d0974cfb5563c5d3754b5f30a7f3523ca6272098f3502f534a33b5308961d232f8438ea546f4bcc69e1d6319132"
    "b5c54b228212213c6cf160";
// That key's signature on "abc", made by Python's cryptography.
constexpr std::string_view kOpenSslSignatureOnAbc =
    "851b59a3839a9abf48d67486640c00d7f2b23d7f97b4466d30372f63f3d266ef081d8fe017644ff32d15be4d6e9e13068003615a30eeb2"
    "c377155127ba2bf5e4";
// Its public key as a PEM file: no private key.
constexpr std::string_view kOpenSslPublicPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEjacBNgiXrD0JdM+1VjxdN1S18wp/\n"
    "NSPKYnIJjzUC9TSjO1MIlh0jL4Q46lRvS8xp4dYxkTK1xUsighIhPGzxYA==\n"
    "-----END PUBLIC KEY-----\n";
constexpr std::string_view kP384Pem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIG2AgEAMBAGByqGSM49AgEGBSuBBAAiBIGeMIGbAgEBBDCKuzlFwXYJf8wuJGck\n"
    "IfLz1fotrp9mRu0LgAPIVp5lzJi/i+YyUY/PNFg2Sv1xus6hZANiAASQ6/+7RvUV\n"
    "M/A/wPpdShhE2a2TJbVVcQ4CRFNFln9y11PBPN9CavxrIF6hxlsiqP8UHQrRS6KR\n"
    "06pRZ3L8SWw1oUv6xp4obO/FaPBKf7nu12emLzkI8bebAdProAwPcBc=\n"
    "-----END PRIVATE KEY-----\n";
constexpr std::string_view kEd25519Pem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIP4F51UA3TC04dXMVXnMKwNLoMCfrcyJDp7EQXLvCI4z\n"
    "-----END PRIVATE KEY-----\n";

template <std::size_t N>
std::array<std::uint8_t, N> FromHex(std::string_view digits) {
  const std::optional<std::string> bytes = BytesOfHex(digits);
  std::array<std::uint8_t, N> out{};
  EXPECT_TRUE(bytes && bytes->size() == N) << digits;
  if (bytes && bytes->size() == N) std::memcpy(out.data(), bytes->data(), N);
  return out;
}

SigningKey NewKey() {
  std::string error;
  std::optional<SigningKey> key = SigningKey::Generate(error);
  if (!key) throw std::runtime_error(error);
  return std::move(*key);
}

Signature SignOrFail(const SigningKey& key, std::string_view message) {
  std::string error;
  const std::optional<Signature> signature = key.Sign(message, error);
  if (!signature) throw std::runtime_error(error);
  return *signature;
}

TEST(Sha256, GivesTheKnownDigests) {
  EXPECT_EQ(FromHex<kSha256Bytes>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"), Sha256(""));
  EXPECT_EQ(FromHex<kSha256Bytes>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"), Sha256("abc"));
}

TEST(Signature, VerifiesWhatTheKeySignedAndNothingChanged) {
  const SigningKey key = NewKey();
  const SigningKey other = NewKey();
  const std::string message = "the bytes of a registration code\x00\xFF";
  const Signature signature = SignOrFail(key, message);
  EXPECT_TRUE(VerifySignature(key.Public(), message, signature));
  EXPECT_FALSE(VerifySignature(other.Public(), message, signature));
  EXPECT_NE(key.Public(), other.Public());
  for (std::size_t i = 0; i < message.size(); ++i) {
    std::string changed = message;
    changed[i] ^= 0x01;
    EXPECT_FALSE(VerifySignature(key.Public(), changed, signature)) << "message byte " << i;
  }
  EXPECT_FALSE(VerifySignature(key.Public(), message + "x", signature));
  for (std::size_t i = 0; i < signature.size(); ++i) {
    Signature changed = signature;
    changed[i] ^= 0x80;
    EXPECT_FALSE(VerifySignature(key.Public(), message, changed)) << "signature byte " << i;
  }
}

TEST(Signature, TwoSignaturesOfOneMessageBothVerify) {
  // ECDSA takes a fresh random number each time: a repeated one would give
  // the key away.
  const SigningKey key = NewKey();
  const Signature first = SignOrFail(key, "abc");
  const Signature second = SignOrFail(key, "abc");
  EXPECT_NE(first, second);
  EXPECT_TRUE(VerifySignature(key.Public(), "abc", first));
  EXPECT_TRUE(VerifySignature(key.Public(), "abc", second));
}

TEST(Signature, RefusesROrSOfZeroOrOfTheGroupOrder) {
  const SigningKey key = NewKey();
  const Signature good = SignOrFail(key, "abc");
  const Signature order =
      FromHex<kSignatureBytes>(std::string("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551") +
                                       "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
  Signature zeroR = good, zeroS = good, orderR = good, orderS = good;
  std::memset(zeroR.data(), 0, 32);
  std::memset(zeroS.data() + 32, 0, 32);
  std::memcpy(orderR.data(), order.data(), 32);
  std::memcpy(orderS.data() + 32, order.data() + 32, 32);
  for (const Signature& bad : {zeroR, zeroS, orderR, orderS, Signature{}}) {
    EXPECT_FALSE(VerifySignature(key.Public(), "abc", bad));
  }
}

TEST(Signature, VerifiesASignatureOpenSslMade) {
  std::string error;
  const std::optional<PublicKey> key = ReadPublicKeyText(kOpenSslP256Public, error);
  ASSERT_TRUE(key) << error;
  const Signature signature = FromHex<kSignatureBytes>(kOpenSslSignatureOnAbc);
  EXPECT_TRUE(VerifySignature(*key, "abc", signature));
  EXPECT_FALSE(VerifySignature(*key, "abd", signature));
}

TEST(SigningKey, ReadsTheKeyOpenSslWroteAndSignsWithIt) {
  std::string error;
  const std::optional<SigningKey> key = SigningKey::FromPem(kOpenSslP256Pem, error);
  ASSERT_TRUE(key) << error;
  EXPECT_EQ(PublicKeyText(key->Public()), kOpenSslP256Public);
  EXPECT_TRUE(VerifySignature(key->Public(), "xyz", SignOrFail(*key, "xyz")));
}

TEST(SigningKey, ComesBackFromItsPemWithTheSameKey) {
  const SigningKey key = NewKey();
  const std::string pem = key.ToPem();
  EXPECT_TRUE(pem.starts_with("-----BEGIN PRIVATE KEY-----\n")) << "not PKCS #8";
  std::string error;
  const std::optional<SigningKey> back = SigningKey::FromPem(pem, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Public(), key.Public());
  EXPECT_TRUE(VerifySignature(key.Public(), "m", SignOrFail(*back, "m")));
  EXPECT_TRUE(VerifySignature(back->Public(), "m", SignOrFail(key, "m")));
}

TEST(SigningKey, RefusesKeysOfAnotherKindOrNoKeyAtAll) {
  const std::string_view notP256[] = {kP384Pem, kEd25519Pem};
  for (const std::string_view pem : notP256) {
    std::string error;
    EXPECT_FALSE(SigningKey::FromPem(pem, error));
    EXPECT_NE(error.find("P-256"), std::string::npos) << error;
  }
  std::string pem(kOpenSslP256Pem);
  pem[100] = pem[100] == 'A' ? 'B' : 'A';  // a character of the key changed
  const std::string notKeys[] = {"", "hello", std::string(kOpenSslP256Pem.substr(0, 120)), pem,
                                 std::string(kOpenSslPublicPem)};
  for (const std::string& text : notKeys) {
    std::string error;
    EXPECT_FALSE(SigningKey::FromPem(text, error)) << text;
    EXPECT_FALSE(error.empty());
    // The base64 lines of the key never show in the error.
    EXPECT_EQ(error.find("MIGHAgEA"), std::string::npos) << error;
    EXPECT_EQ(error.find("lUfRNkHg"), std::string::npos) << error;
  }
}

TEST(PublicKeyText, RoundTripsInEitherCase) {
  const PublicKey key = NewKey().Public();
  const std::string text = PublicKeyText(key);
  EXPECT_EQ(text.size(), 130u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& written : {text, upper}) {
    std::string error;
    EXPECT_EQ(ReadPublicKeyText(written, error), key) << error;
  }
}

TEST(PublicKeyText, RefusesWhatIsNoPointOfTheCurve) {
  const std::string good(kOpenSslP256Public);
  std::string offCurve = good;
  offCurve.back() = offCurve.back() == '0' ? '1' : '0';  // y changed
  struct Case {
    std::string text, says;
  } cases[] = {
      {good.substr(0, 129), "not 129"},
      {good + "0", "not 131"},
      {"", "not 0"},
      {" " + good.substr(1), "other characters"},
      {good.substr(0, 128) + "g0", "other characters"},
      {"02" + good.substr(2), "starts with 04"},
      {"03" + good.substr(2), "starts with 04"},
      {offCurve, "no point of the curve"},
      {"04" + std::string(128, '0'), "no point of the curve"},
      // x = p, beyond the field
      {"04ffffffff00000001000000000000000000000000ffffffffffffffffffffffff" + good.substr(66),
       "no point of the curve"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadPublicKeyText(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
  }
  // Nor does a signature verify under such a point.
  PublicKey off = FromHex<kPublicKeyBytes>(offCurve);
  EXPECT_FALSE(VerifySignature(off, "abc", FromHex<kSignatureBytes>(kOpenSslSignatureOnAbc)));
}

}  // namespace
}  // namespace mc
