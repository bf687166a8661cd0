// The data segment of TEncoder: the mode for a text, the characters the
// mode carries, and the segment's bits.
#include <array>

#include "qrcode/encoder.h"

namespace qr {

namespace {

// Values of the alphanumeric set (ISO/IEC 18004 table 5) by code unit,
// 0 to 95; -1 is outside the set.
constexpr std::array<std::int8_t, 96> kAlnumValues = [] {
  std::array<std::int8_t, 96> values{};
  // Marks every slot as outside first, since 0 is itself a value, that of the character 0.
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'Z'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  // The order gives the values: space is 36, $ is 37, and so on to the colon at 44. The loop stops
  // at 9 to leave out the terminating null.
  const char symbols[] = " $%*+-./:";
  for (int i = 0; i < 9; ++i) {
    values[static_cast<unsigned char>(symbols[i])] = static_cast<std::int8_t>(36 + i);
  }
  return values;
}();

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr char32_t kReplacementCharacter = 0xFFFD;

// UTF-16 as UTF-8. An unpaired surrogate cannot be written in UTF-8: it
// becomes U+FFFD, the character that stands for one that was lost.
void AppendUtf8(const std::u16string& text, TByteArray& bytes) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment of i consumes the low
      // surrogate, which would otherwise be taken as unpaired on the next turn.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementCharacter;
    }
    if (c < 0x80) {
      bytes.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
      // The shift binds tighter than the |, so 0xE9 becomes C3 A9.
      bytes.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      bytes.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
      bytes.push_back(static_cast<std::uint8_t>(0xF0 | c >> 18));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
  }
}

}  // namespace

// The bound is tested before the table is read, so any code unit may be passed. Lower-case letters
// start at 97, beyond the table, and give -1.
std::int32_t AlnumValue(char16_t c) { return c < kAlnumValues.size() ? kAlnumValues[c] : -1; }

// A fixed encoding settles the mode without a look at the text. For qteAuto, `encoding` is also a
// result: byte mode replaces it with the encoding chosen, which the later steps need, as
// KeepEncodable keeps nothing for dmByte with qteAuto.
TQRDataMode TEncoder::PickMode(const std::u16string& text, TQRTextEncoding& encoding) {
  switch (encoding) {
    case qteAuto: break;
    case qteNumeric: return dmNumeric;
    case qteAlphanumeric: return dmAlphanumeric;
    case qteLatin1:
    case qteUtf8WithBom:
    case qteUtf8: return dmByte;
  }
  const auto all = [&](auto test) {
    for (char16_t c : text) {
      if (!test(c)) return false;
    }
    // Without this an empty text would pass the first test and come out as numeric.
    return !text.empty();
  };
  // From the narrowest set to the widest: digits would pass the later tests too, but take 10 bits
  // for three here against 11 for two in alphanumeric mode.
  if (all(IsDigit)) return dmNumeric;
  if (all([](char16_t c) { return AlnumValue(c) >= 0; })) return dmAlphanumeric;
  if (all([](char16_t c) { return c <= 0xFF; })) {
    encoding = qteLatin1;
    return dmByte;
  }
  encoding = qteUtf8WithBom;  // the empty text too
  return dmByte;
}

// Characters the mode cannot carry are dropped without setting Failed: "A1b2" gives "12" as
// numeric and "A12" as alphanumeric. Surrogates stay for UTF-8, where AppendUtf8 pairs or replaces
// them.
std::u16string TEncoder::KeepEncodable(const std::u16string& text, TQRDataMode mode,
                                       TQRTextEncoding encoding) {
  std::u16string kept;
  kept.reserve(text.size());
  for (char16_t c : text) {
    bool keep = false;
    switch (mode) {
      case dmNumeric: keep = IsDigit(c); break;
      case dmAlphanumeric: keep = AlnumValue(c) >= 0; break;
      case dmByte:
        keep =
            encoding == qteLatin1 ? c <= 0xFF : encoding == qteUtf8WithBom || encoding == qteUtf8;
        break;
      default: break;
    }
    if (keep) kept += c;
  }
  return kept;
}

void TEncoder::PutSegment(const std::u16string& kept, TQRDataMode mode, TBitArray& bits,
                          TQRTextEncoding encoding) {
  switch (mode) {
    case dmNumeric: PutNumeric(kept, bits); return;
    case dmAlphanumeric: PutAlphanumeric(kept, bits); return;
    case dmByte: PutBytes(kept, bits, encoding); return;
    default: Failed = true;  // a mode without a writer
  }
}

// `kept` must hold digits only, as KeepEncodable leaves it. "12345" is written as 123 in 10 bits
// and 45 in 7; a single digit left over takes 4.
void TEncoder::PutNumeric(const std::u16string& kept, TBitArray& bits) {
  std::size_t i = 0;
  for (; i + 3 <= kept.size(); i += 3) {
    bits.PushBits(static_cast<std::uint32_t>((kept[i] - u'0') * 100 + (kept[i + 1] - u'0') * 10 +
                                             (kept[i + 2] - u'0')),
                  10);
  }
  if (kept.size() - i == 2) {
    bits.PushBits(static_cast<std::uint32_t>((kept[i] - u'0') * 10 + (kept[i + 1] - u'0')), 7);
  } else if (kept.size() - i == 1) {
    bits.PushBits(static_cast<std::uint32_t>(kept[i] - u'0'), 4);
  }
}

void TEncoder::PutAlphanumeric(const std::u16string& kept, TBitArray& bits) {
  // The whole text is checked before the first bit is pushed, so a failure leaves `bits`
  // unchanged.
  for (char16_t c : kept) {
    if (AlnumValue(c) < 0) {
      Failed = true;
      return;
    }
  }
  std::size_t i = 0;
  // "AC-42" gives 10 * 45 + 12 = 462 and 41 * 45 + 4 = 1849, then 2 alone in 6 bits. The largest
  // pair, 44 * 45 + 44 = 2024, still fits in 11 bits.
  for (; i + 2 <= kept.size(); i += 2) {
    bits.PushBits(static_cast<std::uint32_t>(AlnumValue(kept[i]) * 45 + AlnumValue(kept[i + 1])),
                  11);
  }
  if (i < kept.size()) bits.PushBits(static_cast<std::uint32_t>(AlnumValue(kept[i])), 6);
}

// The byte count can differ from kept.size(): U+00E9 is one byte as Latin-1, two as UTF-8 and five
// with the BOM.
TByteArray TEncoder::SegmentBytes(const std::u16string& kept, TQRTextEncoding encoding) {
  TByteArray bytes;
  bytes.reserve(3 + 3 * kept.size());  // a code unit takes at most 3 bytes of UTF-8
  switch (encoding) {
    case qteLatin1:
      // The cast keeps the low eight bits, so units above 0xFF must have been dropped already.
      for (char16_t c : kept) bytes.push_back(static_cast<std::uint8_t>(c));
      break;
    case qteUtf8WithBom:
      bytes = {0xEF, 0xBB, 0xBF};
      AppendUtf8(kept, bytes);
      break;
    case qteUtf8: AppendUtf8(kept, bytes); break;
    case qteAuto:
    case qteNumeric:
    case qteAlphanumeric: break;  // no bytes
  }
  return bytes;
}

void TEncoder::PutBytes(const std::u16string& kept, TBitArray& bits, TQRTextEncoding encoding) {
  const TByteArray bytes = SegmentBytes(kept, encoding);
  bits.ReserveBits(bits.BitCount() + 8 * static_cast<std::int32_t>(bytes.size()));
  for (std::uint8_t byte : bytes) bits.PushBits(byte, 8);
}

void TEncoder::PutModeIndicator(TQRDataMode mode, TBitArray& bits) {
  bits.PushBits(static_cast<std::uint32_t>(ModeIndicator(mode)), 4);
}

}  // namespace qr
