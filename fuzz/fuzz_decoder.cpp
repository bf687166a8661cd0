// The vendor's decoder on any text, and the scrambler and 6-bit encoding
// on any bytes:
//  - a text either decodes, and is then the one encoding of its bytes, or
//    gives a MachineCodeFormatError whose position lies in the text;
//  - what the decoder shows of a decoded code (and its errors) is UTF-8
//    free of control characters, whatever bytes the code carried;
//  - decode(encode(bytes)) == bytes, and unscramble(scramble(bytes)) ==
//    bytes, with this build's constants and with the key and constants
//    taken from the input;
//  - machinecode-decode reading the input as its standard input (codes a
//    line, white space anywhere) writes no control character but line
//    ends, in text and in JSON, plain, explaining and comparing, and exits
//    with a documented code.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "branding.h"
#include "fuzz/fuzz_check.h"
#include "issuer/decoded_code.h"
#include "issuer/decoder_cli.h"
#include "machinecode/decrypt.h"
#include "machinecode/encrypt.h"
#include "text/showable.h"

namespace {

using mc::fuzz::HasNoControlCharacter;
using mc::fuzz::IsUtf8;

bool Showable(const std::string& text) {
  return IsUtf8(text.data(), text.size()) && HasNoControlCharacter(text.data(), text.size());
}

void DecodeAnyText(std::string_view code) {
  try {
    const mc::DecodedMachineCode decoded = mc::DecodeMachineCode(code, mc::MachineCodeKey);
    FUZZ_CHECK(mc::EncodeBytes(mc::DecodeText(code)) == code);
    FUZZ_CHECK(Showable(mc::ShowableUtf8(decoded.identifier)));
    FUZZ_CHECK(Showable(mc::ShowableUtf8(decoded.name)));
    const std::string json = mc::JsonString(mc::ShowableUtf8(decoded.name));
    FUZZ_CHECK(HasNoControlCharacter(json.data(), json.size()));
  } catch (const mc::MachineCodeFormatError& e) {
    FUZZ_CHECK(e.position() <= code.size());
    const std::string what = e.what();
    FUZZ_CHECK(!what.empty() && Showable(what));
  }
}

void RoundTripAnyBytes(FuzzedDataProvider& input) {
  const auto key = input.ConsumeIntegral<std::uint16_t>();
  const mc::KeyStreamConstants constants{input.ConsumeIntegral<std::uint16_t>(),
                                         input.ConsumeIntegral<std::uint16_t>()};
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const std::string text = mc::EncodeBytes(bytes);
  FUZZ_CHECK(text.size() == bytes.size() / 3 * 4 + (bytes.size() % 3 == 0 ? 0 : bytes.size() % 3 + 1));
  FUZZ_CHECK(mc::DecodeText(text) == bytes);

  const std::string scrambled = mc::ScrambleBytes(bytes, key, constants);
  FUZZ_CHECK(scrambled.size() == bytes.size());
  FUZZ_CHECK(mc::UnscrambleBytes(scrambled, key, constants) == bytes);

  const std::string code = mc::ScrambleAndEncode(bytes, mc::MachineCodeKey);
  FUZZ_CHECK(mc::DecodeAndUnscramble(code, mc::MachineCodeKey) == bytes);
}

bool ShowsOnlyLines(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) return false;
  }
  return true;
}

void DecoderOnAnyInput(const std::string& input) {
  const std::vector<std::string> ways[] = {
      {"-"}, {"--json", "-"}, {"--explain", "-"}, {"--explain", "--json", "-"}, {"--diff", "-"},
      {"--diff", "--json", "-"},
  };
  for (const std::vector<std::string>& args : ways) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int exitCode = mc::RunMachineCodeDecode(args, in, out, err);
    FUZZ_CHECK(exitCode == mc::kDecoderSuccess || exitCode == mc::kDecoderMalformed ||
               exitCode == mc::kDecoderUsage);
    FUZZ_CHECK(ShowsOnlyLines(out.str()));
    FUZZ_CHECK(ShowsOnlyLines(err.str()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeAnyText(std::string_view(reinterpret_cast<const char*>(data), size));
  DecoderOnAnyInput(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  RoundTripAnyBytes(input);
  return 0;
}
