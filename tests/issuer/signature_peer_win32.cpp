// The Windows build's signature calls, driven from outside so that OpenSSL
// on the host can check them and they can check OpenSSL
// (signature_peer_test.py). Files carry the bytes; Windows paths. A PEM
// is read as a key file (ReadKeyFile), with its checks.
//
//   keygen PEM_OUT            a new key into PEM_OUT, its public text out
//   public PEM                the public text of PEM's key
//   topem PEM                 PEM's key written anew (ToPem) to standard output
//   sign PEM MESSAGE SIG_OUT  r||s of PEM's key on MESSAGE into SIG_OUT
//   verify PUBLIC MESSAGE SIG exit 0 if SIG verifies, 1 if not
//   readpublic PUBLIC         exit 0 if the text is taken, 1 with its refusal
//   sha256 MESSAGE            the digest in hex
//
// Exit 2: a refusal or misuse, with the reason on standard error.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "issuer/key_file.h"
#include "issuer/signature.h"
#include "text/showable.h"
#include "text/hex.h"

namespace {

std::optional<std::string> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const char* path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int Refuse(const std::string& why) {
  std::cerr << why << "\n";
  return 2;
}

// As the vendor's tool takes its key: through the key file's checks.
std::optional<mc::SigningKey> KeyOf(const char* path, std::string& error) {
  const std::optional<std::string> pem = mc::ReadKeyFile(path, error);
  if (!pem) return std::nullopt;
  return mc::SigningKey::FromPem(*pem, error);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  std::string error;
  if (command == "keygen" && argc == 3) {
    std::optional<mc::SigningKey> key = mc::SigningKey::Generate(error);
    if (!key) return Refuse(error);
    if (!mc::WriteNewKeyFile(argv[2], key->ToPem(), error)) return Refuse(error);
    std::cout << mc::PublicKeyText(key->Public()) << "\n";
    return 0;
  }
  if ((command == "public" || command == "topem") && argc == 3) {
    const std::optional<mc::SigningKey> key = KeyOf(argv[2], error);
    if (!key) return Refuse(error);
    if (command == "public") {
      std::cout << mc::PublicKeyText(key->Public()) << "\n";
    } else {
      // Binary, so that the lines end as ToPem ends them.
      const std::string pem = key->ToPem();
      std::fwrite(pem.data(), 1, pem.size(), stdout);
    }
    return 0;
  }
  if (command == "sign" && argc == 5) {
    const std::optional<mc::SigningKey> key = KeyOf(argv[2], error);
    const std::optional<std::string> message = ReadAll(argv[3]);
    if (!key) return Refuse(error);
    if (!message) return Refuse(std::string("cannot read ") + argv[3]);
    const std::optional<mc::Signature> signature = key->Sign(*message, error);
    if (!signature) return Refuse(error);
    const std::string_view bytes(reinterpret_cast<const char*>(signature->data()),
                                 signature->size());
    return WriteAll(argv[4], bytes) ? 0 : Refuse(std::string("cannot write ") + argv[4]);
  }
  if (command == "verify" && argc == 5) {
    const std::optional<mc::PublicKey> key = mc::ReadPublicKeyText(argv[2], error);
    const std::optional<std::string> message = ReadAll(argv[3]);
    const std::optional<std::string> signatureBytes = ReadAll(argv[4]);
    if (!key) return Refuse(error);
    if (!message || !signatureBytes) return Refuse("cannot read the message or the signature");
    mc::Signature signature{};
    if (signatureBytes->size() != signature.size()) return 1;
    std::copy(signatureBytes->begin(), signatureBytes->end(), signature.begin());
    return mc::VerifySignature(*key, *message, signature) ? 0 : 1;
  }
  if (command == "readpublic" && argc == 3) {
    if (mc::ReadPublicKeyText(argv[2], error)) return 0;
    std::cerr << error << "\n";
    return 1;
  }
  if (command == "sha256" && argc == 3) {
    const std::optional<std::string> message = ReadAll(argv[2]);
    if (!message) return Refuse(std::string("cannot read ") + argv[2]);
    const mc::Sha256Digest digest = mc::Sha256(*message);
    std::cout << mc::HexOfBytes(
                     std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()))
              << "\n";
    return 0;
  }
  return Refuse("usage: signature_peer keygen|public|topem|sign|verify|readpublic|sha256 ...");
}
