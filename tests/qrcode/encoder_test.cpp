// The data encoder's own rules, which no peer shares: the mode choice, the
// characters kept, the two-pass version choice, the terminator, the block
// interleaving and the standard's worked examples.
#include "qrcode/encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qrcode/matrix_util.h"

namespace qr {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const TErrorCorrectionLevel kL(TErrorCorrectionLevel::kL), kM(TErrorCorrectionLevel::kM);

// The codewords of a symbol read back from its modules: the encoding
// region in the two-column zig-zag, each module unmasked.
std::vector<int> ReadCodewords(const TQRCode& symbol) {
  const TByteMatrix& modules = *symbol.Modules();
  const int n = modules.Width();
  TByteMatrix functions(n, n);
  // The new matrix starts at 0, so the loop below relies on this call to leave -1 in the cells
  // that belong to data.
  TMatrixUtil().LayOutAllButData(*symbol.Level(), symbol.VersionNo, symbol.MaskNo, functions);
  std::vector<int> codewords;
  int bits = 0, value = 0;
  bool upwards = true;
  // Column pairs run from the right edge. With n = 21 they are 20/19 down to 8/7, then 5/4, 3/2
  // and 1/0; without the step over column 6 the later pairs would be off by one.
  for (int right = n - 1; right > 0; right -= 2) {
    if (right == 6) right = 5;  // over the vertical timing column
    for (int step = 0; step < n; ++step) {
      const int y = upwards ? n - 1 - step : step;
      for (int x : {right, right - 1}) {
        if (functions.Cell(x, y) != -1) continue;
        const int mask = TMaskUtil::MaskCondition(symbol.MaskNo, x, y) ? 1 : 0;
        // XOR with the mask undoes the masking, and the shift puts the first module read into the
        // top bit.
        value = value << 1 | (modules.Cell(x, y) ^ mask);
        // A symbol can end with fewer than 8 spare modules; they never complete a codeword and are
        // dropped.
        if (++bits % 8 == 0) {
          codewords.push_back(value);
          value = 0;
        }
      }
    }
    upwards = !upwards;
  }
  return codewords;
}

TQRCode Encode(const std::u16string& text, TQRTextEncoding encoding,
               const TErrorCorrectionLevel& level) {
  TEncoder encoder;
  TQRCode result;
  encoder.EncodeText(text, encoding, level, result);
  // ASSERT_FALSE would need a function that returns void, so a failure is recorded here and the
  // result is returned all the same.
  EXPECT_FALSE(encoder.Failed);
  return result;
}

TEST(EncodeText, TheStandardsNumericExampleAtLevelM) {
  // Mode 0001 and the count 8 in ten bits, 0000001000, give 16 and 32 with the first two zeros of
  // the digits. The 4 + 10 + 27 = 41 bits and the terminator round up to 6 codewords; 10 pad
  // codewords fill the 16 for data, and 10 EC codewords follow.
  const TQRCode symbol = Encode(u"01234567", qteAuto, kM);
  EXPECT_EQ(symbol.DataMode, dmNumeric);
  EXPECT_EQ(symbol.VersionNo, 1);
  ASSERT_NE(symbol.Modules(), nullptr);
  EXPECT_THAT(ReadCodewords(symbol),
              ElementsAre(16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17,  //
                          165, 36, 212, 193, 237, 54, 199, 135, 44, 85));
}

TEST(EncodeText, TheEmptyTextAtLevelL) {
  const TQRCode symbol = Encode(u"", qteAuto, kL);
  EXPECT_EQ(symbol.DataMode, dmByte);
  EXPECT_EQ(symbol.VersionNo, 1);
  EXPECT_EQ(symbol.Level()->Indicator, TErrorCorrectionLevel::kL);
  EXPECT_GE(symbol.MaskNo, 0);
  // The mask is not fixed by the test, as reading back removes it.
  const std::vector<int> codewords = ReadCodewords(symbol);
  ASSERT_EQ(codewords.size(), 26u);
  // The 4-bit mode puts the bytes half a codeword off: 0011 and 1110 make 62, then 1111 1011 is
  // 251, 1011 1011 is 187 and 1111 0000 is 240.
  EXPECT_THAT(std::vector<int>(codewords.begin(), codewords.begin() + 5),
              ElementsAre(64, 62, 251, 187, 240));  // mode 0100, count 3, EF BB BF, terminator
  for (int i = 5; i < 19; ++i) EXPECT_EQ(codewords[i], i % 2 ? 236 : 17) << i;
  EXPECT_THAT(std::vector<int>(codewords.begin() + 19, codewords.end()),
              ElementsAre(108, 84, 17, 47, 136, 162, 31));
}

TEST(PickMode, ChoosesTheNarrowestModeThatCarriesEveryCharacter) {
  // An explicit request is kept even where the text does not fit, as with "abc" in numeric mode.
  // Only automatic byte mode rewrites the encoding; automatic numeric and alphanumeric leave it at
  // qteAuto.
  struct Case {
    std::u16string text;
    TQRTextEncoding in;
    TQRDataMode mode;
    TQRTextEncoding out;
  } cases[] = {
      {u"0123456789", qteAuto, dmNumeric, qteAuto},
      {u"HELLO WORLD 42 $%*+-./:", qteAuto, dmAlphanumeric, qteAuto},
      {u"HELLO wORLD", qteAuto, dmByte, qteLatin1},  // one small letter
      {u"ÀÉÎ\u00FF", qteAuto, dmByte, qteLatin1},
      {u"HELLO \u0100", qteAuto, dmByte, qteUtf8WithBom},  // one character above 0xFF
      {u"", qteAuto, dmByte, qteUtf8WithBom},
      {u"abc", qteNumeric, dmNumeric, qteNumeric},
      {u"123", qteAlphanumeric, dmAlphanumeric, qteAlphanumeric},
      {u"123", qteLatin1, dmByte, qteLatin1},
      {u"123", qteUtf8, dmByte, qteUtf8},
      {u"123", qteUtf8WithBom, dmByte, qteUtf8WithBom},
  };
  for (const Case& c : cases) {
    TEncoder encoder;
    // PickMode writes its choice back through this argument, so each case needs its own variable.
    TQRTextEncoding encoding = c.in;
    EXPECT_EQ(encoder.PickMode(c.text, encoding), c.mode);
    EXPECT_EQ(encoding, c.out);
  }
}

TEST(KeepEncodable, DropsWhatTheRequestedModeCannotCarryAndTheCountFollows) {
  struct Case {
    std::u16string text;
    TQRTextEncoding encoding;
    std::u16string kept;
  } cases[] = {
      {u"Ab1-c d", qteAlphanumeric, u"A1- "},
      {u"a1b2c3", qteNumeric, u"123"},
      {u"café€", qteLatin1, u"café"},
      {u"café€", qteUtf8, u"café€"},
  };
  for (const Case& c : cases) {
    TEncoder encoder;
    TQRTextEncoding encoding = c.encoding;
    // PickMode goes first because KeepEncodable needs the mode and the encoding it settles on.
    const TQRDataMode mode = encoder.PickMode(c.text, encoding);
    EXPECT_EQ(encoder.KeepEncodable(c.text, mode, encoding), c.kept);
    // Kanji mode carries no character here, whatever the encoding.
    EXPECT_EQ(encoder.KeepEncodable(c.text, dmKanji, encoding), u"");
  }
  // The symbol counts what is kept: "ABC" in 9 count bits after 0010.
  const TQRCode symbol = Encode(u"aAbBcC", qteAlphanumeric, kL);
  const std::vector<int> codewords = ReadCodewords(symbol);
  EXPECT_EQ(codewords[0], 0b00100000);
  EXPECT_EQ(codewords[1] >> 3, 0b00011);  // the count 000000011 runs on from the first byte
}

TEST(PutSegment, NumericAndAlphanumericGroups) {
  struct Case {
    std::u16string digits;
    // Three digits take 10 bits, a last pair 7 and a last single digit 4, so "12345" takes 10 + 7
    // = 17.
    int bits;
  } numeric[] = {{u"123", 10}, {u"12", 7}, {u"1", 4}, {u"1234", 14}, {u"12345", 17}, {u"", 0}};
  for (const Case& c : numeric) {
    TEncoder encoder;
    TBitArray bits;
    encoder.PutNumeric(c.digits, bits);
    EXPECT_EQ(bits.BitCount(), c.bits);
  }
  TEncoder encoder;
  TBitArray bits;
  encoder.PutNumeric(u"01234567", bits);  // 012 345 67: 12, 345, 67
  std::uint8_t bytes[4];
  bits.CopyToBytes(0, bytes, 0, 4);
  // 012 is 0000001100, 345 is 0101011001 and 67 is 1000011: 27 bits, so the last five bits of the
  // fourth byte are zeros past the count.
  EXPECT_THAT(bytes, ElementsAre(0b00000011, 0b00010101, 0b10011000, 0b01100000));

  TBitArray alnum;
  encoder.PutAlphanumeric(u"AC-42", alnum);  // (10*45+12), (41*45+4), 2
  // Each pair takes 11 bits, 462 and then 1849, and the single character 6: 11 + 11 + 6 = 28.
  EXPECT_EQ(alnum.BitCount(), 28);
  alnum.CopyToBytes(0, bytes, 0, 4);
  EXPECT_THAT(bytes, ElementsAre(0b00111001, 0b11011100, 0b11100100, 0b00100000));
  EXPECT_FALSE(encoder.Failed);
  TBitArray refused;
  encoder.PutAlphanumeric(u"Ab", refused);
  EXPECT_TRUE(encoder.Failed);

  // A new encoder, because Failed is already true on the other one and would prove nothing.
  TEncoder modeless;
  TBitArray none;
  modeless.PutSegment(u"1", dmKanji, none, qteAuto);
  EXPECT_TRUE(modeless.Failed);
}

TEST(SegmentBytes, ByteEncodingsAndTheUnpairedSurrogate) {
  EXPECT_THAT(TEncoder::SegmentBytes(u"é", qteLatin1), ElementsAre(0xE9));
  EXPECT_THAT(TEncoder::SegmentBytes(u"é", qteUtf8), ElementsAre(0xC3, 0xA9));
  EXPECT_THAT(TEncoder::SegmentBytes(u"é", qteUtf8WithBom),
              ElementsAre(0xEF, 0xBB, 0xBF, 0xC3, 0xA9));
  // The two surrogates of one character must be joined before encoding, which gives four bytes and
  // not two groups of three.
  EXPECT_THAT(TEncoder::SegmentBytes(u"\U0001D11E", qteUtf8), ElementsAre(0xF0, 0x9D, 0x84, 0x9E));
  // An unpaired surrogate, leading or trailing, becomes U+FFFD.
  const std::u16string lone = {u'a', char16_t(0xD834), u'b', char16_t(0xDD1E)};
  // The character after a lone leading surrogate must survive: 'b' is not taken as its second
  // half.
  EXPECT_THAT(TEncoder::SegmentBytes(lone, qteUtf8),
              ElementsAre('a', 0xEF, 0xBF, 0xBD, 'b', 0xEF, 0xBF, 0xBD));
  // A numeric request has no byte form, so the result is empty.
  EXPECT_TRUE(TEncoder::SegmentBytes(u"1", qteNumeric).empty());
}

TEST(PickVersion, TheCountWidthOfTheFinalVersionDecides) {
  // Byte mode at level L: version 9 holds 230 bytes with an 8-bit count;
  // version 10 holds 271 with a 16-bit count. 272 bytes fit version 10 by
  // the first pass's 8-bit count, but not with the 16 bits version 10 needs.
  const std::pair<int, int> sizes[] = {{230, 9}, {231, 10}, {271, 10}, {272, 11}};
  for (const auto& [size, version] : sizes) {
    const TQRCode symbol =
        Encode(std::u16string(static_cast<std::size_t>(size), u'x'), qteAuto, kL);
    EXPECT_EQ(symbol.VersionNo, version) << size << " bytes";
  }
  TEncoder encoder;
  // Nineteen data codewords are what version 1 holds at level L, so one more bit needs version 2.
  // Past the 2956 of version 40 there is no version, and the result is null.
  EXPECT_EQ(encoder.PickVersion(19 * 8, kL)->VersionNo(), 1);
  EXPECT_EQ(encoder.PickVersion(19 * 8 + 1, kL)->VersionNo(), 2);
  EXPECT_EQ(encoder.PickVersion(2956 * 8 + 1, kL), nullptr);
}

TEST(PutCharCount, RefusesACountTooLargeForItsField) {
  TEncoder encoder;
  TBitArray bits;
  // Up to version 9 the byte count has 8 bits: 255 is the largest that fits, and 256 must fail,
  // not be cut to 0.
  encoder.PutCharCount(255, 9, bits, dmByte);
  EXPECT_EQ(bits.BitCount(), 8);
  EXPECT_FALSE(encoder.Failed);
  encoder.PutCharCount(256, 9, bits, dmByte);
  EXPECT_TRUE(encoder.Failed);
}

TEST(PadToCapacity, TerminatorOnlyAsFarAsThereIsRoom) {
  struct Case {
    int bits;
    // The terminator is the smaller of 4 and the room left in 32 bits.
    int terminator;  // zero bits before the alignment to a byte
  } cases[] = {{32, 0}, {31, 1}, {30, 2}, {29, 3}, {28, 4}, {20, 4}, {3, 4}};
  for (const Case& c : cases) {
    TEncoder encoder;
    TBitArray bits;
    for (int i = 0; i < c.bits; ++i) bits.PushBit(true);
    encoder.PadToCapacity(4, bits);
    EXPECT_FALSE(encoder.Failed);
    ASSERT_EQ(bits.BitCount(), 32);
    // With 20 bits the terminator covers positions 20 to 23 and pads start at byte (20 + 4 + 7) /
    // 8 = 3. With 3 bits it ends at position 6 and pads start at byte 1. From 28 bits up there is
    // no whole byte left to pad.
    for (int i = c.bits; i < c.bits + c.terminator; ++i) EXPECT_FALSE(bits.BitAt(i)) << c.bits;
    std::uint8_t bytes[4];
    bits.CopyToBytes(0, bytes, 0, 4);
    // Whole pad codewords follow, alternately 236 and 17.
    for (int i = (c.bits + c.terminator + 7) / 8, pad = 0; i < 4; ++i, ++pad) {
      EXPECT_EQ(bytes[i], pad % 2 == 0 ? 0xEC : 0x11) << c.bits << " bits, byte " << i;
    }
  }
  TEncoder encoder;
  TBitArray over;
  // One bit more than four codewords hold has to be refused.
  for (int i = 0; i < 33; ++i) over.PushBit(true);
  encoder.PadToCapacity(4, over);
  EXPECT_TRUE(encoder.Failed);
}

TEST(WeaveBlocks, Version5QInterleavesShortAndLongBlocks) {
  // 62 data codewords 0 .. 61: blocks of 15, 15, 16 and 16; 18 EC each.
  TBitArray bits;
  // Each byte's value is its own position, so a woven byte tells which block and place it came
  // from.
  for (int i = 0; i < 62; ++i) bits.PushBits(static_cast<std::uint32_t>(i), 8);
  TEncoder encoder;
  // 134 codewords in all less 62 of data leave 72, shared equally as 18 EC codewords for each of
  // the 4 blocks.
  const TBitArray woven = encoder.WeaveBlocks(bits, 134, 62, 4);
  ASSERT_FALSE(encoder.Failed);
  ASSERT_EQ(woven.ByteCount(), 134);
  std::vector<std::uint8_t> out(134);
  woven.CopyToBytes(0, out.data(), 0, 134);
  const int starts[4] = {0, 15, 30, 46};
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 16; ++i) {
    for (int b = 0; b < 4; ++b) {
      // In the last round, i = 15, the two short blocks have run out and only the long ones give a
      // byte.
      if (i < (b < 2 ? 15 : 16)) expected.push_back(static_cast<std::uint8_t>(starts[b] + i));
    }
  }
  EXPECT_THAT(std::vector<std::uint8_t>(out.begin(), out.begin() + 62), ElementsAreArray(expected));
  EXPECT_EQ(out[60], 45);  // the 16th of the two long blocks after the 15th of all four
  EXPECT_EQ(out[61], 61);
  std::vector<TByteArray> ec;
  for (int b = 0; b < 4; ++b) {
    TByteArray data;
    for (int i = 0; i < (b < 2 ? 15 : 16); ++i)
      data.push_back(static_cast<std::uint8_t>(starts[b] + i));
    // The EC codewords come from each block's own data, before any weaving.
    ec.push_back(encoder.BlockEcBytes(data, 18));
  }
  for (int i = 0; i < 18; ++i) {
    // EC codewords follow all the data and are woven the same way. Each block has 18, so none is
    // skipped; the last index is 62 + 4 * 17 + 3 = 133.
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(out[62 + 4 * i + b], ec[b][i]) << "EC " << i << " of block " << b;
  }
}

TEST(BlockShape, MatchesTheBlockTableAndGuardsItsArithmetic) {
  for (int n = 1; n <= 40; ++n) {
    const auto version = MakeVersion(n);
    for (const auto* level : {&kL, &kM}) {
      const TECBlocks& blocks = version->LevelBlocksFor(*level);
      const int data = version->CodewordCount() - blocks.EcTotal();
      TEncoder encoder;
      // Counts blocks across the groups, as BlockShape numbers them through the whole symbol, and
      // ends equal to BlockTotal.
      int index = 0;
      for (const TECB& group : blocks.Groups()) {
        for (int i = 0; i < group.GroupBlocks(); ++i, ++index) {
          const auto [d, e] =
              encoder.BlockShape(version->CodewordCount(), data, blocks.BlockTotal(), index);
          EXPECT_EQ(d, group.DataPerBlock());
          EXPECT_EQ(e, blocks.EcPerBlock());
        }
      }
      EXPECT_FALSE(encoder.Failed);
      encoder.BlockShape(version->CodewordCount(), data, blocks.BlockTotal(), index);
      EXPECT_TRUE(encoder.Failed);  // one past the last block
    }
  }
}

TEST(EncodeText, ATextTooLongGivesNoSymbolAndLeavesTheRecordAsCreated) {
  TEncoder encoder;
  TQRCode result;
  // 2954 bytes need 4 + 16 + 23632 = 23652 bits, and version 40 at level L holds 2956 * 8 = 23648.
  // One byte fewer would fit.
  encoder.EncodeText(std::u16string(2954, u'x'), qteAuto, kL, result);
  EXPECT_TRUE(encoder.Failed);
  EXPECT_EQ(result.Modules(), nullptr);
  EXPECT_EQ(result.Level(), nullptr);
  EXPECT_EQ(result.VersionNo, -1);
  EXPECT_EQ(result.MaskNo, -1);
  EXPECT_EQ(result.DataMode, dmEndOfMessage);
}

TEST(AlnumValue, TheFortyFiveCharacters) {
  EXPECT_EQ(AlnumValue(u'0'), 0);
  EXPECT_EQ(AlnumValue(u'9'), 9);
  EXPECT_EQ(AlnumValue(u'A'), 10);
  EXPECT_EQ(AlnumValue(u'Z'), 35);
  EXPECT_EQ(AlnumValue(u' '), 36);
  EXPECT_EQ(AlnumValue(u':'), 44);
  EXPECT_EQ(AlnumValue(u'a'), -1);
  EXPECT_EQ(AlnumValue(u'_'), -1);
  EXPECT_EQ(AlnumValue(u'#'), -1);
  EXPECT_EQ(AlnumValue(u'\u00C0'), -1);
  int inSet = 0;
  // The checks above fix single values; the count shows that no other character below 256 is
  // accepted.
  for (char16_t c = 0; c < 256; ++c) inSet += AlnumValue(c) >= 0;
  EXPECT_EQ(inSet, 45);
}

}  // namespace
}  // namespace qr
