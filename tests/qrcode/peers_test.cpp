// Our symbols against two real peers: zbar reads them back (binary mode, so
// the bytes come back untouched), and libqrencode, given the same segment,
// version and mask, must draw the very same modules.
#include <qrencode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "qrcode/zbar/qr_symbols.h"
#include "qrcode/QRCodeGenerator.h"
#include "qrcode/encoder.h"
#include "tests/qrcode/test_peers.h"
#include "tests/support/machine_code_text.h"
#include "tests/support/qrcode_fuzz_input.h"

namespace qr::test_support {
using mc::test_support::MachineCodeOfLength;
}

// Exported by libqrencode but not declared in its header.
extern "C" QRcode* QRcode_encodeMask(QRinput* input, int mask);

namespace qr {
namespace {

// Each module becomes a 3 x 3 block of pixels. The same factor sizes the image and leads from a
// pixel back to its module, so the two uses must agree.
constexpr int kPixelsPerModule = 3;

// The grid, quiet zone included, decoded by zbar; nullopt if it finds none.
std::optional<std::string> DecodeWithZbar(const TQRCodeGenerator& generator) {
  // The column count includes the quiet zone: version 1 has 21 + 8 = 29 columns and gives an image
  // 87 pixels wide.
  const int side = generator.ColumnCount() * kPixelsPerModule;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // One byte of grey per pixel, row by row, 0 for black and 255 for white. IsDark takes the
      // row first, unlike Cell, which takes x first.
      pixels[static_cast<std::size_t>(y) * side + x] =
          generator.IsDark(y / kPixelsPerModule, x / kPixelsPerModule) ? 0 : 255;
    }
  }
  const std::vector<std::string> symbols =
      mc::ReadQrSymbols(pixels.data(), static_cast<unsigned>(side), static_cast<unsigned>(side));
  if (symbols.empty()) return std::nullopt;
  return symbols.front();
}

// Widens byte by byte, so it is only for ASCII: where char is signed, a byte such as 0xFC would
// become 0xFFFC.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Version 0 means that no symbol was made; a version without bytes means that zbar could not find
// the symbol that was made.
struct Decoded {
  int version = 0;
  std::optional<std::string> bytes;
};

Decoded GenerateAndDecode(const std::u16string& text, TQRTextEncoding encoding = qteAuto) {
  TQRCodeGenerator generator;
  generator.SetTextEncoding(encoding);
  // A new generator already holds the empty text: another one first.
  if (text.empty()) generator.SetText(u"x");
  generator.SetText(text);
  // When the text does not fit, the grid is nothing but the quiet zone on both sides.
  if (generator.ColumnCount() == 2 * generator.QuietZoneWidth()) return {};
  // Takes off the 8 quiet columns and solves n = 4 * version + 17: 29 columns give (29 - 8 - 17) /
  // 4 = 1.
  return {(generator.ColumnCount() - 8 - 17) / 4, DecodeWithZbar(generator)};
}

TEST(ZbarReadsOurSymbols, MachineCodesOfEveryLength) {
  for (int length = 2; length <= 120; ++length) {
    const std::string code = test_support::MachineCodeOfLength(length);
    const Decoded decoded = GenerateAndDecode(Ascii(code));
    // An empty result has to end the test here, because the next line dereferences it.
    ASSERT_TRUE(decoded.bytes) << "length " << length;
    EXPECT_EQ(*decoded.bytes, code) << "length " << length;
  }
}

TEST(ZbarReadsOurSymbols, EachModeAndEncoding) {
  // Some expected bytes are split into two literals because a hexadecimal escape takes in all the
  // hex digits that follow: without the split, the e after \xDF would become part of the escape.
  struct Case {
    const char* what;
    std::u16string text;
    TQRTextEncoding encoding;
    std::string bytes;
  } cases[] = {
      {"empty text", u"", qteAuto, "\xEF\xBB\xBF"},
      {"digits", u"0123456789012345", qteAuto, "0123456789012345"},
      {"alphanumeric", u"HELLO WORLD $%*+-./:", qteAuto, "HELLO WORLD $%*+-./:"},
      {"Latin-1", u"Grüße, café", qteAuto,
       "Gr\xFC\xDF"
       "e, caf\xE9"},
      {"Chinese with the byte-order mark", u"机器码生成工具", qteAuto,
       "\xEF\xBB\xBF"
       "机器码生成工具"},
      {"UTF-8 with the mark, asked for", u"abc", qteUtf8WithBom,
       "\xEF\xBB\xBF"
       "abc"},
      {"UTF-8", u"张三科技 𝄞", qteUtf8, "张三科技 𝄞"},
  };
  for (const Case& c : cases) {
    const Decoded decoded = GenerateAndDecode(c.text, c.encoding);
    ASSERT_TRUE(decoded.bytes) << c.what;
    EXPECT_EQ(*decoded.bytes, c.bytes) << c.what;
  }
}

TEST(ZbarReadsOurSymbols, TheLargestTextOfEachModeAndNoSymbolForOneMore) {
  // The capacities of version 40 at level L. A lower-case x is not in the alphanumeric set, so
  // that text goes in byte mode, and as Latin-1 it needs no byte-order mark that would use up
  // three bytes.
  struct Case {
    const char* what;
    std::u16string largest;
  } cases[] = {
      {"2953 bytes", std::u16string(2953, u'x')},
      {"4296 alphanumeric characters", std::u16string(4296, u'A')},
      {"7089 digits", std::u16string(7089, u'7')},
  };
  for (const Case& c : cases) {
    const Decoded decoded = GenerateAndDecode(c.largest);
    EXPECT_EQ(decoded.version, 40) << c.what;
    ASSERT_TRUE(decoded.bytes) << c.what;
    EXPECT_EQ(*decoded.bytes, std::string(c.largest.begin(), c.largest.end())) << c.what;

    TQRCodeGenerator generator;
    // The extra character repeats the first, so the mode stays the same and only the length goes
    // over the limit.
    generator.SetText(c.largest + c.largest.substr(0, 1));
    // No symbol leaves a grid of 4 + 4 quiet modules each way, and all of them must be light.
    EXPECT_EQ(generator.RowCount(), 8) << c.what << " and one more";
    EXPECT_EQ(generator.ColumnCount(), 8);
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) EXPECT_FALSE(generator.IsDark(row, column));
    }
  }
}

// The bytes a symbol carries for `text` under `encoding`: a fixed mode
// keeps only the characters it can write; automatic picks the narrowest
// mode that holds every character, and else UTF-8 behind the byte-order
// mark; an unpaired surrogate is written as U+FFFD.
std::string CarriedBytes(const std::u16string& text, TQRTextEncoding encoding) {
  const auto numeric = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  const auto alphanumeric = [&](char16_t c) {
    return numeric(c) || (c >= u'A' && c <= u'Z') ||
           std::u16string_view(u" $%*+-./:").find(c) != std::u16string_view::npos;
  };
  const auto latin1 = [](char16_t c) { return c <= 0xFF; };
  // This is true for an empty text, which is why the choice below also asks for a text that is not
  // empty; an empty one falls through to UTF-8 with the mark.
  const auto all = [&](auto test) { return std::all_of(text.begin(), text.end(), test); };
  if (encoding == qteAuto) {
    // The order matters: digits would pass all three tests, and alphanumeric text the last two, so
    // the narrowest mode is asked first.
    encoding = !text.empty() && all(numeric)        ? qteNumeric
               : !text.empty() && all(alphanumeric) ? qteAlphanumeric
               : !text.empty() && all(latin1)       ? qteLatin1
                                                    : qteUtf8WithBom;
  }
  // This comes after the automatic choice has been settled, so a text that fell back to UTF-8 gets
  // its mark too.
  std::string bytes = encoding == qteUtf8WithBom ? "\xEF\xBB\xBF" : "";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Automatic has been replaced by now, so the default branch serves UTF-8 with and without the
    // mark.
    switch (encoding) {
      case qteNumeric:
        if (numeric(c)) bytes += static_cast<char>(c);
        break;
      case qteAlphanumeric:
        if (alphanumeric(c)) bytes += static_cast<char>(c);
        break;
      case qteLatin1:
        if (latin1(c)) bytes += static_cast<char>(c);
        break;
      default: {
        char32_t point = c;
        // A high surrogate counts as half of a pair only if a low one follows; the length is
        // tested before the next unit is read.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
          // The pair D834 DD1E gives 0x10000 + 0xD000 + 0x11E = 0x1D11E. The increment consumes
          // the low half, which would otherwise be taken for an unpaired surrogate in the next
          // round.
          point = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          point = 0xFFFD;
        }
        // The code point's size decides the number of bytes; each byte after the first carries six
        // bits behind the marker 0x80. 0xFC becomes C3 BC, and 0x1D11E becomes F0 9D 84 9E.
        if (point < 0x80) {
          bytes += static_cast<char>(point);
        } else if (point < 0x800) {
          bytes += static_cast<char>(0xC0 | point >> 6);
          bytes += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
          bytes += static_cast<char>(0xE0 | point >> 12);
          bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
          bytes += static_cast<char>(0x80 | (point & 0x3F));
        } else {
          bytes += static_cast<char>(0xF0 | point >> 18);
          bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
          bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
          bytes += static_cast<char>(0x80 | (point & 0x3F));
        }
      }
    }
  }
  return bytes;
}

// The QR fuzz target's seeds and a sample of the texts it found, each read
// as the target reads it: every symbol made reads back as its text.
TEST(ZbarReadsOurSymbols, TheTextsOfTheFuzzTargetsCorpus) {
  int symbols = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MACHINECODE_QR_FUZZ_CORPUS)) {
    // Opened as binary so that no byte of the input is translated on the way in.
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const mc::fuzz::QrFuzzInput input =
        mc::fuzz::ReadQrFuzzInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    const Decoded decoded = GenerateAndDecode(input.text, input.encoding);
    if (decoded.version == 0) continue;  // no symbol: the fuzz target checks when that may be
    ++symbols;
    ASSERT_TRUE(decoded.bytes) << entry.path();
    // The comparison is not with the input text itself, since a fixed mode drops the characters it
    // cannot write.
    EXPECT_EQ(*decoded.bytes, CarriedBytes(input.text, input.encoding)) << entry.path();
  }
  // Without a minimum, a corpus that was empty or made no symbols would pass unnoticed.
  EXPECT_GE(symbols, 8);
}

// libqrencode's symbol for one segment at level L, the version and mask given.
std::vector<std::vector<bool>> LibqrencodeSymbol(const std::string& bytes, QRencodeMode mode,
                                                 int version, int mask) {
  QRinput* input = QRinput_new2(version, QR_ECLEVEL_L);
  EXPECT_EQ(QRinput_append(input, mode, static_cast<int>(bytes.size()),
                           reinterpret_cast<const unsigned char*>(bytes.data())),
            0);
  QRcode* code = QRcode_encodeMask(input, mask);
  // The input is freed before the result is looked at, so it is released on failure too.
  QRinput_free(input);
  std::vector<std::vector<bool>> modules;
  // An empty grid stands for failure; the caller notices it when it compares the sizes.
  if (code == nullptr) return modules;
  modules.assign(static_cast<std::size_t>(code->width),
                 std::vector<bool>(static_cast<std::size_t>(code->width)));
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // libqrencode stores one byte per module, row by row, and only the lowest bit is the colour;
      // the others tell what kind of module it is. The result is indexed column first, as in
      // OurSymbol.
      modules[x][y] = (code->data[y * code->width + x] & 1) != 0;
    }
  }
  QRcode_free(code);
  return modules;
}

std::vector<std::vector<bool>> OurSymbol(const std::u16string& text, TQRTextEncoding encoding,
                                         int mask, int& version) {
  TEncoder encoder;
  TQRCode result;
  // The mask is imposed, not chosen by penalty, so that all eight can be compared for the same
  // text.
  TEncoderTestPeer::EncodeTextWithMask(
      encoder, text, encoding, TErrorCorrectionLevel(TErrorCorrectionLevel::kL), mask, result);
  std::vector<std::vector<bool>> modules;
  // Without a symbol the grid stays empty and version is not written, so the caller has to
  // initialise it.
  if (result.Modules() == nullptr) return modules;
  version = result.VersionNo;
  const int n = result.Modules()->Width();
  modules.assign(static_cast<std::size_t>(n), std::vector<bool>(static_cast<std::size_t>(n)));
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) modules[x][y] = result.Modules()->Cell(x, y) == 1;
  }
  return modules;
}

TEST(LibqrencodeDrawsTheSameSymbols, EveryMaskInEachModeAcrossVersions) {
  // The same content in two forms: text for our encoder, bytes for libqrencode. A version of 0
  // means that the expected version is not checked.
  struct Case {
    std::u16string text;
    TQRTextEncoding encoding;
    QRencodeMode mode;
    std::string bytes;
    int version;
  };
  std::vector<Case> cases;
  // Sizes that land in versions 1, 2, 7, 10, 27 and 40 at level L.
  const std::pair<int, int> byteSizes[] = {{10, 1},   {25, 2},    {150, 7},
                                           {260, 10}, {1400, 27}, {2900, 40}};
  for (const auto& [size, version] : byteSizes) {
    std::string latin1;
    // Values run from 0x20 to 0xFE. The step 37 shares no factor with 0xDF, so the longer texts go
    // through all 223 of them.
    for (int i = 0; i < size; ++i) latin1 += static_cast<char>(0x20 + (i * 37) % 0xDF);
    std::u16string text;
    // Going through unsigned char keeps 0xE9 as 0x00E9; a signed char would be extended to 0xFFE9
    // and no longer be Latin-1.
    for (char c : latin1) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    cases.push_back({text, qteLatin1, QR_MODE_8, latin1, version});
    std::u16string chinese;
    // Each of these characters takes three bytes in UTF-8, so a third as many make about the same
    // number of bytes, before the mark.
    for (int i = 0; i < size / 3; ++i) chinese += static_cast<char16_t>(0x4E00 + i * 7 % 0x5000);
    // libqrencode gets the bytes our own encoder produces, so this comparison is about drawing the
    // symbol, not about converting the text.
    TByteArray utf8 = TEncoder::SegmentBytes(chinese, qteUtf8WithBom);
    cases.push_back({chinese, qteUtf8WithBom, QR_MODE_8, std::string(utf8.begin(), utf8.end()), 0});
  }
  const std::pair<int, int> alnumSizes[] = {{20, 1},   {40, 2},    {220, 7},
                                            {390, 10}, {2000, 27}, {4200, 40}};
  for (const auto& [size, version] : alnumSizes) {
    std::string text;
    for (int i = 0; i < size; ++i) {
      // The step 7 shares no factor with 45, so 45 characters in a row use the whole alphanumeric
      // set.
      text += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[(i * 7) % 45];
    }
    cases.push_back({Ascii(text), qteAlphanumeric, QR_MODE_AN, text, version});
  }
  const std::pair<int, int> digitSizes[] = {{30, 1},   {70, 2},    {360, 7},
                                            {640, 10}, {3300, 27}, {7000, 40}};
  for (const auto& [size, version] : digitSizes) {
    std::string text;
    // Ten digits in a row are all different, and each group of ten starts one higher than the
    // last, so the groups do not simply repeat.
    for (int i = 0; i < size; ++i) text += static_cast<char>('0' + (i * 3 + i / 10) % 10);
    cases.push_back({Ascii(text), qteNumeric, QR_MODE_NUM, text, version});
  }

  for (const Case& c : cases) {
    for (int mask = 0; mask < 8; ++mask) {
      int version = 0;
      const auto ours = OurSymbol(c.text, c.encoding, mask, version);
      ASSERT_FALSE(ours.empty());
      if (c.version != 0) {
        ASSERT_EQ(version, c.version) << c.bytes.size() << " bytes";
      }
      // The version our encoder settled on is handed over, so both draw the same size even where
      // the case names none.
      const auto theirs = LibqrencodeSymbol(c.bytes, c.mode, version, mask);
      // Equal sizes must be certain before the loops index both grids; an empty one from a failed
      // call stops here.
      ASSERT_EQ(ours.size(), theirs.size()) << "version " << version;
      // Differences are counted so that a mismatch gives one message for the symbol, not one for
      // each module.
      int differing = 0;
      for (std::size_t x = 0; x < ours.size(); ++x) {
        for (std::size_t y = 0; y < ours.size(); ++y) differing += ours[x][y] != theirs[x][y];
      }
      EXPECT_EQ(differing, 0) << "version " << version << ", mode " << c.mode << ", mask " << mask;
    }
  }
}

}  // namespace
}  // namespace qr
