// Our signature and registration codes for a test in another language to
// hold against its own: every byte goes in and out as hex.
//   registration_vectors public KEY.pem
//   registration_vectors sign KEY.pem MESSAGE
//   registration_vectors verify PUBLIC-KEY MESSAGE SIGNATURE
//   registration_vectors issue KEY.pem IDENTIFIER NAME ISSUED EXPIRES|- FEATURES-TEXT primary|secondary
//   registration_vectors read TEXT
// `issue` prints the code's text; `read` prints its fields, one a line.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "issuer/key_file.h"
#include "issuer/registration_code.h"
#include "issuer/signature.h"
#include "text/hex.h"

namespace {

int Fail(const std::string& why) {
  std::cerr << "registration_vectors: " << why << "\n";
  return 1;
}

std::string Hex(const auto& bytes) {
  return mc::HexOfBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        mc::HexCase::kLower);
}

std::string Unhex(const std::string& digits) {
  const std::optional<std::string> bytes = mc::BytesOfHex(digits);
  if (!bytes) throw std::runtime_error("not hex: " + digits);
  return *bytes;
}

template <std::size_t N>
std::array<std::uint8_t, N> Array(const std::string& digits) {
  const std::string bytes = Unhex(digits);
  if (bytes.size() != N) throw std::runtime_error("not " + std::to_string(N) + " bytes: " + digits);
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes.data(), N);
  return out;
}

mc::SigningKey KeyOf(const std::string& path) {
  std::string error;
  const std::optional<std::string> pem = mc::ReadKeyFile(path, error);
  if (!pem) throw std::runtime_error(error);
  std::optional<mc::SigningKey> key = mc::SigningKey::FromPem(*pem, error);
  if (!key) throw std::runtime_error(error);
  return std::move(*key);
}

mc::Signature SignOrThrow(const mc::SigningKey& key, std::string_view message) {
  std::string error;
  const std::optional<mc::Signature> signature = key.Sign(message, error);
  if (!signature) throw std::runtime_error(error);
  return *signature;
}

int Run(const std::vector<std::string>& args) {
  const std::string command = args.empty() ? "" : args[0];
  if (command == "public" && args.size() == 2) {
    std::cout << mc::PublicKeyText(KeyOf(args[1]).Public()) << "\n";
  } else if (command == "sign" && args.size() == 3) {
    std::cout << Hex(SignOrThrow(KeyOf(args[1]), Unhex(args[2]))) << "\n";
  } else if (command == "verify" && args.size() == 4) {
    std::string error;
    const std::optional<mc::PublicKey> key = mc::ReadPublicKeyText(args[1], error);
    if (!key) return Fail(error);
    const bool verified = mc::VerifySignature(*key, Unhex(args[2]), Array<mc::kSignatureBytes>(args[3]));
    std::cout << (verified ? "verified" : "not verified") << "\n";
  } else if (command == "issue" && args.size() == 8) {
    const mc::SigningKey key = KeyOf(args[1]);
    const std::string name = Unhex(args[3]);
    mc::RegistrationCode code;
    code.content.identifier = Unhex(args[2]);
    code.content.nameHash = mc::NameHash(name);
    code.content.issuedDay = static_cast<std::uint16_t>(std::stoul(args[4]));
    if (args[5] != "-") code.content.expiresDay = static_cast<std::uint16_t>(std::stoul(args[5]));
    code.content.features = args[6];
    code.content.secondary = args[7] == "secondary";
    if (const std::string problem = mc::ContentProblem(code.content); !problem.empty()) return Fail(problem);
    code.signature = SignOrThrow(key, mc::SignedMessage(code.content, name));
    std::cout << mc::RegistrationText(code) << "\n";
  } else if (command == "read" && args.size() == 2) {
    const mc::RegistrationReading reading = mc::ReadRegistrationText(args[1]);
    if (!reading.code) return Fail(reading.error);
    const mc::RegistrationContent& content = reading.code->content;
    std::cout << "identifier " << Hex(content.identifier) << "\n"
              << "secondary " << (content.secondary ? 1 : 0) << "\n"
              << "name-hash " << Hex(content.nameHash) << "\n"
              << "issued " << content.issuedDay << "\n"
              << "expires " << (content.expiresDay ? std::to_string(*content.expiresDay) : "-") << "\n"
              << "features " << Hex(content.features) << "\n"
              << "signature " << Hex(reading.code->signature) << "\n";
  } else {
    return Fail("usage: public KEY | sign KEY MESSAGE | verify PUBLIC MESSAGE SIGNATURE | "
                "issue KEY IDENTIFIER NAME ISSUED EXPIRES|- FEATURES primary|secondary | read TEXT");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
