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
//    line, white space anywhere, codes run together or folded), handed
//    over in pieces of any size as a pipe or a terminal would, and the
//    input as one argument holding several codes, writes UTF-8 without a
//    control character but line ends, in text and in JSON (which parses),
//    plain, explaining and comparing, and exits with a documented code;
//    the codes it finds in the stream are the same whatever the pieces.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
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
    const std::string json = nlohmann::json(mc::ShowableUtf8(decoded.name)).dump();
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
  FUZZ_CHECK(text.size() ==
             bytes.size() / 3 * 4 + (bytes.size() % 3 == 0 ? 0 : bytes.size() % 3 + 1));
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

// Standard input handed over in pieces of the sizes given, as a pipe or a
// terminal hands it over.
class PiecesBuffer : public std::streambuf {
 public:
  PiecesBuffer(std::string text, std::vector<std::size_t> sizes)
      : text_(std::move(text)), sizes_(std::move(sizes)) {}

 protected:
  int_type underflow() override {
    if (at_ >= text_.size()) return traits_type::eof();
    const std::size_t size =
        std::min(next_ < sizes_.size() ? sizes_[next_++] : text_.size(), text_.size() - at_);
    char* start = text_.data() + at_;
    at_ += size;
    setg(start, start, start + size);
    return traits_type::to_int_type(*start);
  }

 private:
  std::string text_;
  std::vector<std::size_t> sizes_;
  std::size_t at_ = 0, next_ = 0;
};

bool IsDocumented(int exitCode) {
  for (const int code : {mc::kDecoderSuccess, mc::kDecoderMalformed, mc::kDecoderUsage,
                         mc::kDecoderDamaged, mc::kDecoderAmbiguous}) {
    if (exitCode == code) return true;
  }
  return false;
}

void CheckOutput(const std::vector<std::string>& args, int exitCode, const std::string& out,
                 const std::string& err) {
  FUZZ_CHECK(IsDocumented(exitCode));
  FUZZ_CHECK(IsUtf8(out.data(), out.size()) && ShowsOnlyLines(out));
  FUZZ_CHECK(IsUtf8(err.data(), err.size()) && ShowsOnlyLines(err));
  const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
  if (json && exitCode != mc::kDecoderUsage) FUZZ_CHECK(nlohmann::json::accept(out));
}

void DecoderOnAnyInput(const std::string& input, const std::vector<std::size_t>& sizes) {
  const std::vector<std::string> ways[] = {
      {"-"},
      {"--json", "-"},
      {"--explain", "-"},
      {"--explain", "--json", "-"},
      {"--diff", "-"},
      {"--diff", "--json", "-"},
      {input},
      {"--json", "--", input},
  };
  for (const std::vector<std::string>& args : ways) {
    PiecesBuffer pieces(input, sizes);
    std::istream in(&pieces);
    std::ostringstream out, err;
    const int exitCode = mc::RunMachineCodeDecode(args, in, out, err);
    CheckOutput(args, exitCode, out.str(), err.str());
    if (args.size() == 1 && args[0] == "-") {
      // However the input arrives, the same codes are found.
      PiecesBuffer whole(input, {});
      std::istream wholeIn(&whole);
      std::ostringstream wholeOut, wholeErr;
      FUZZ_CHECK(mc::RunMachineCodeDecode(args, wholeIn, wholeOut, wholeErr) == exitCode);
      FUZZ_CHECK(wholeOut.str() == out.str());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeAnyText(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  // The first bytes choose how standard input is cut into pieces; the
  // rest is the text.
  std::vector<std::size_t> sizes;
  for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
    sizes.push_back(input.ConsumeIntegralInRange<std::size_t>(1, 64));
  }
  DecoderOnAnyInput(std::string(reinterpret_cast<const char*>(data), size), sizes);
  RoundTripAnyBytes(input);
  return 0;
}
