// TEncoder: text to a finished QR code symbol. Its mask choice scores the
// eight layouts of a symbol by the four penalty rules of ISO/IEC 18004 and
// keeps the lowest; the rules read a fully laid-out matrix (every cell 0
// or 1), function patterns included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/reed_solomon.h"
#include "qrcode/text_encoding.h"
#include "qrcode/versions.h"

namespace qr {

// The value of a character in the alphanumeric set, -1 outside it.
std::int32_t AlnumValue(char16_t c);

// The result record of one encode.
class TQRCode {
 public:
  TQRDataMode DataMode = dmEndOfMessage;
  std::int32_t VersionNo = -1;
  std::int32_t MaskNo = -1;

  const TErrorCorrectionLevel* Level() const { return level_.get(); }
  // A copy of `level`, made with AssignFrom.
  void SetLevel(const TErrorCorrectionLevel& level);
  // The symbol, every cell 0 or 1; nullptr when no symbol was made.
  const TByteMatrix* Modules() const { return modules_.get(); }
  void SetModules(std::unique_ptr<TByteMatrix> matrix) { modules_ = std::move(matrix); }

 private:
  std::unique_ptr<TErrorCorrectionLevel> level_;
  std::unique_ptr<TByteMatrix> modules_;
};

enum class TLineDirection { kRows, kColumns };

class TEncoder {
 public:
  // Set by the first check that fails; the encode stops there and the
  // record keeps no symbol.
  bool Failed = false;

  // One segment, one mode, no ECI: the whole text. `result` gets the symbol.
  void EncodeText(const std::u16string& text, TQRTextEncoding encoding,
                  const TErrorCorrectionLevel& level, TQRCode& result);

  // The steps of EncodeText.
  TQRDataMode PickMode(const std::u16string& text, TQRTextEncoding& encoding);
  std::u16string KeepEncodable(const std::u16string& text, TQRDataMode mode,
                               TQRTextEncoding encoding);
  void PutSegment(const std::u16string& kept, TQRDataMode mode, TBitArray& bits,
                  TQRTextEncoding encoding);
  void PutNumeric(const std::u16string& kept, TBitArray& bits);
  void PutAlphanumeric(const std::u16string& kept, TBitArray& bits);
  void PutBytes(const std::u16string& kept, TBitArray& bits, TQRTextEncoding encoding);
  void PutModeIndicator(TQRDataMode mode, TBitArray& bits);
  // The smallest version whose data codewords hold `bitCount` bits.
  std::unique_ptr<TVersion> PickVersion(std::int32_t bitCount, const TErrorCorrectionLevel& level);
  void PutCharCount(std::int32_t count, std::int32_t versionNo, TBitArray& bits, TQRDataMode mode);
  void PadToCapacity(std::int32_t dataCodewords, TBitArray& bits);
  TBitArray WeaveBlocks(const TBitArray& bits, std::int32_t totalCodewords,
                        std::int32_t dataCodewords, std::int32_t blockCount);
  // (data codewords, EC codewords) of block `index`.
  std::pair<std::int32_t, std::int32_t> BlockShape(std::int32_t totalCodewords,
                                                   std::int32_t dataCodewords,
                                                   std::int32_t blockCount, std::int32_t index);
  TByteArray BlockEcBytes(const TByteArray& data, std::int32_t ecCount);

  // The bytes a byte-mode segment carries for `kept` under `encoding`.
  static TByteArray SegmentBytes(const std::u16string& kept, TQRTextEncoding encoding);

  // The penalty rules take a laid-out symbol, or a part of one: 1 to 177
  // cells each way, every cell 0 or 1. Their weights N1 to N4 are
  // ISO/IEC 18004's, named in qrcode/penalty_rules.h.
  // Rule 1: a run of L >= 5 equal modules in a line scores N1 + (L - 5).
  static std::int32_t RunPenalty(const TByteMatrix& matrix);
  static std::int32_t RunPenaltyLines(const TByteMatrix& matrix, TLineDirection direction);
  // Rule 2: N2 for every 2 x 2 block of one colour, blocks overlapping.
  static std::int32_t BlockPenalty(const TByteMatrix& matrix);
  // Rule 3: N3 for every 1 0 1 1 1 0 1 with four light modules inside the
  // symbol after it, or else before it, in a row or a column.
  static std::int32_t FinderLikePenalty(const TByteMatrix& matrix);
  // Rule 4: N4 for every whole 5 % step the dark proportion is off 50 %.
  static std::int32_t BalancePenalty(const TByteMatrix& matrix);
  // The sum of the four, each with its weight and no other.
  static std::int32_t MaskPenalty(const TByteMatrix& matrix);

  // The mask 0 .. 7 whose layout scores lowest, the lowest number on a tie.
  // `scratch` (the version's side each way) holds mask 7's layout afterwards.
  static std::int32_t PickMask(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                               std::int32_t version, TByteMatrix& scratch);
  // The mask of the lowest of the eight penalties; on a tie the lowest mask.
  static std::int32_t LowestPenaltyMask(const std::int32_t (&penalties)[8]);

 private:
  friend struct TEncoderTestPeer;  // compares symbols of a given mask with other encoders

  // A mask from 0 to 7 is used as given; -1 has the penalty rules choose.
  void Encode(const std::u16string& text, TQRTextEncoding encoding,
              const TErrorCorrectionLevel& level, std::int32_t mask, TQRCode& result);
};

}  // namespace qr
