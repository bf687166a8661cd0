// TEncoder's symbol building: the version, the count field, the padding,
// the Reed-Solomon blocks and their interleaving, the mask and the layout.
#include <algorithm>
#include <vector>

#include "qrcode/encoder.h"
#include "qrcode/galois_field.h"
#include "qrcode/matrix_util.h"

namespace qr {

// The copy is complete before the old level is let go, so passing the record's own level back in
// works too.
void TQRCode::SetLevel(const TErrorCorrectionLevel& level) {
  auto copy = std::make_unique<TErrorCorrectionLevel>();
  copy->AssignFrom(level);
  level_ = std::move(copy);
}

void TEncoder::EncodeText(const std::u16string& text, TQRTextEncoding encoding,
                          const TErrorCorrectionLevel& level, TQRCode& result) {
  Encode(text, encoding, level, -1, result);
}

void TEncoder::Encode(const std::u16string& text, TQRTextEncoding encoding,
                      const TErrorCorrectionLevel& level, std::int32_t mask, TQRCode& result) {
  TBitArray headerBits, dataBits;
  // PickMode takes the encoding by reference and may change it, so it has to run before
  // KeepEncodable and PutSegment, which must agree on the encoding.
  const TQRDataMode mode = PickMode(text, encoding);
  const std::u16string kept = KeepEncodable(text, mode, encoding);
  PutSegment(kept, mode, dataBits, encoding);
  if (Failed) return;
  PutModeIndicator(mode, headerBits);

  // Two passes: the count field's width depends on the version chosen.
  const auto firstVersion = MakeVersion(1);
  const std::int32_t payload = headerBits.BitCount() + dataBits.BitCount();
  const auto provisional = PickVersion(CountFieldWidth(mode, *firstVersion) + payload, level);
  if (!provisional) {
    Failed = true;
    return;
  }
  // The wider count field of a later version can push the text over the provisional version's
  // capacity. With 272 bytes in byte mode at level L, 4 + 8 + 2176 bits fill the 274 data
  // codewords of version 10, but its 16-bit count field makes 2196 bits, 275 codewords, and so
  // version 11.
  const auto version = PickVersion(CountFieldWidth(mode, *provisional) + payload, level);
  if (!version) {
    Failed = true;
    return;
  }

  TBitArray bits;
  bits.PushArray(headerBits);
  // Byte mode counts encoded bytes, since one character may take several; the other modes count
  // characters. This works because dataBits holds the segment's data alone, without mode or count.
  const auto count = mode == dmByte ? dataBits.ByteCount() : static_cast<std::int32_t>(kept.size());
  PutCharCount(count, version->VersionNo(), bits, mode);
  if (Failed) return;
  bits.PushArray(dataBits);

  const TECBlocks& blocks = version->LevelBlocksFor(level);
  const std::int32_t dataCodewords = version->CodewordCount() - blocks.EcTotal();
  PadToCapacity(dataCodewords, bits);
  if (Failed) return;
  const TBitArray finalBits =
      WeaveBlocks(bits, version->CodewordCount(), dataCodewords, blocks.BlockTotal());
  if (Failed) return;

  // Nothing above writes to the result, so an encode that fails leaves the record as it came.
  result.SetLevel(level);
  result.DataMode = mode;
  result.VersionNo = version->VersionNo();
  const std::int32_t side = version->SideModules();
  if (mask >= 0 && mask <= 7) {
    result.MaskNo = mask;
  } else {
    TByteMatrix scratch(side, side);
    result.MaskNo = PickMask(finalBits, *result.Level(), result.VersionNo, scratch);
  }
  // The symbol is laid out afresh with the chosen mask, because PickMask leaves mask 7's layout in
  // the scratch matrix.
  auto matrix = std::make_unique<TByteMatrix>(side, side);
  TMatrixUtil builder;
  builder.LayOutSymbol(finalBits, *result.Level(), result.VersionNo, result.MaskNo, *matrix);
  result.SetModules(std::move(matrix));
}

// Tries the versions in rising order, so the first that fits is the smallest; nullptr means that
// even version 40 is too small at this level.
std::unique_ptr<TVersion> TEncoder::PickVersion(std::int32_t bitCount,
                                                const TErrorCorrectionLevel& level) {
  for (std::int32_t n = 1; n <= 40; ++n) {
    auto version = MakeVersion(n);
    const std::int32_t dataCodewords =
        version->CodewordCount() - version->LevelBlocksFor(level).EcTotal();
    // A codeword begun counts whole: 129 bits need 17, one more than version 1 has at level M. The
    // terminator isn't counted, as PadToCapacity shortens it when room runs out.
    if (dataCodewords >= (bitCount + 7) / 8) return version;
  }
  return nullptr;
}

void TEncoder::PutCharCount(std::int32_t count, std::int32_t versionNo, TBitArray& bits,
                            TQRDataMode mode) {
  const std::int32_t width = CountFieldWidth(mode, *MakeVersion(versionNo));
  // An 8-bit field takes counts up to 255, and 256 fails here instead of losing its top bit.
  if (count < 0 || static_cast<std::int64_t>(count) > (std::int64_t{1} << width) - 1) {
    Failed = true;
    return;
  }
  bits.PushBits(static_cast<std::uint32_t>(count), width);
}

// Capacity is a whole number of bytes, so filling up the last byte can't overrun it. With 16 data
// codewords and 41 bits, the terminator makes 45, zeros make 48, and ten pad bytes from 0xEC to
// 0x11 make 128.
void TEncoder::PadToCapacity(std::int32_t dataCodewords, TBitArray& bits) {
  const std::int32_t capacity = 8 * dataCodewords;
  if (bits.BitCount() > capacity) {
    Failed = true;
    return;
  }
  // The terminator: up to four 0 bits, as many as there is room for.
  for (int i = 0; i < 4 && bits.BitCount() < capacity; ++i) bits.PushBit(false);
  while (bits.BitCount() % 8 != 0) bits.PushBit(false);
  const std::int32_t pads = dataCodewords - bits.ByteCount();
  for (std::int32_t i = 0; i < pads; ++i) bits.PushBits(i % 2 == 0 ? 0xEC : 0x11, 8);
  if (bits.BitCount() != capacity) Failed = true;
}

// Splits the codewords as evenly as they go: every block gets the same number of EC codewords, and
// the long blocks, which come last, one data codeword more. For 134 codewords, 62 of them data, in
// 4 blocks, 134 % 4 = 2 are long: blocks 0 and 1 get (15, 18), blocks 2 and 3 get (16, 18).
std::pair<std::int32_t, std::int32_t> TEncoder::BlockShape(std::int32_t totalCodewords,
                                                           std::int32_t dataCodewords,
                                                           std::int32_t blockCount,
                                                           std::int32_t index) {
  // Comes before the divisions, so that a block count of 0 fails here for index 0.
  if (index >= blockCount) {
    Failed = true;
    return {0, 0};
  }
  const std::int32_t longBlocks = totalCodewords % blockCount;
  const std::int32_t shortBlocks = blockCount - longBlocks;
  const std::int32_t shortTotal = totalCodewords / blockCount;
  const std::int32_t shortData = dataCodewords / blockCount;
  const std::int32_t shortEc = shortTotal - shortData;
  const std::int32_t longEc = (shortTotal + 1) - (shortData + 1);
  if (shortEc != longEc || shortBlocks + longBlocks != blockCount ||
      totalCodewords !=
          (shortData + shortEc) * shortBlocks + (shortData + 1 + longEc) * longBlocks) {
    Failed = true;
    return {0, 0};
  }
  return index < shortBlocks ? std::make_pair(shortData, shortEc)
                             : std::make_pair(shortData + 1, longEc);
}

// Every block of the block table finds its generator compiled in.
static_assert(kMaxEcPerBlock <= TReedSolomonEncoder::kCompiledGeneratorDegree);

// The data is widened to field elements with ecCount zeros behind it, the places FillEcWords
// writes to; only that tail is returned.
TByteArray TEncoder::BlockEcBytes(const TByteArray& data, std::int32_t ecCount) {
  TIntegerArray words(data.begin(), data.end());
  words.resize(data.size() + static_cast<std::size_t>(ecCount), 0);
  {
    // The encoder works on this field, so the field is declared first and destroyed last.
    // Polynomials the field comes to own go with it at the end of the scope.
    const auto field = TGenericGF::CreateQrCodeField();
    TReedSolomonEncoder encoder(*field);
    encoder.FillEcWords(words, ecCount);
  }
  return TByteArray(words.end() - ecCount, words.end());
}

// Cuts the padded data into consecutive blocks, computes the EC codewords of each, and interleaves
// both. The caller must look at Failed, as the returned bits may be empty or incomplete.
TBitArray TEncoder::WeaveBlocks(const TBitArray& bits, std::int32_t totalCodewords,
                                std::int32_t dataCodewords, std::int32_t blockCount) {
  TBitArray output;
  if (bits.ByteCount() != dataCodewords) {
    Failed = true;
    return output;
  }
  std::vector<TBlockPair> pairs;
  std::size_t longestData = 0, longestEc = 0;
  std::int32_t offset = 0;
  for (std::int32_t i = 0; i < blockCount; ++i) {
    const auto [data, ec] = BlockShape(totalCodewords, dataCodewords, blockCount, i);
    if (Failed) return output;
    TByteArray blockData(static_cast<std::size_t>(data));
    bits.CopyToBytes(8 * offset, blockData.data(), 0, data);
    TByteArray blockEc = BlockEcBytes(blockData, ec);
    longestData = std::max(longestData, blockData.size());
    longestEc = std::max(longestEc, blockEc.size());
    pairs.emplace_back(std::move(blockData), std::move(blockEc));
    offset += data;
  }
  // BlockShape takes the number of long blocks from the total alone. If the data codewords leave a
  // different remainder over the blocks, the shares don't add up to them, and this check catches
  // it.
  if (offset != dataCodewords) {
    Failed = true;
    return output;
  }
  // The i-th data codeword of every block in turn, then the EC codewords alike.
  output.ReserveBits(8 * totalCodewords);
  for (std::size_t i = 0; i < longestData; ++i) {
    for (const TBlockPair& pair : pairs) {
      // Short blocks have run out by the last round. With data sizes 15, 15, 16 and 16, round 15
      // takes a codeword from the last two blocks only.
      if (i < pair.BlockData().size()) output.PushBits(pair.BlockData()[i], 8);
    }
  }
  for (std::size_t i = 0; i < longestEc; ++i) {
    for (const TBlockPair& pair : pairs) {
      if (i < pair.BlockEc().size()) output.PushBits(pair.BlockEc()[i], 8);
    }
  }
  if (output.ByteCount() != totalCodewords) Failed = true;
  return output;
}

}  // namespace qr
