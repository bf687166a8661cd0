// The mask choice done cell by cell, to hold the encoder's bit-line rules
// and its single-layout trials against: the codeword bits placed one cell
// at a time with TMaskUtil's conditions, the four penalty rules read cell
// by cell through the matrix's rows, and the choice as eight full layouts,
// each scored in turn.
#pragma once

#include <cstdint>

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/encoder.h"
#include "qrcode/versions.h"

namespace qr::test_support {

// Everything but the data by TMatrixUtil, then the codeword bits zig-zag,
// each cell masked by TMaskUtil::MaskCondition.
void ReferenceLayOutSymbol(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                           std::int32_t version, std::int32_t mask, TByteMatrix& matrix);

std::int32_t ReferenceRunPenaltyLines(const TByteMatrix& matrix, TLineDirection direction);
std::int32_t ReferenceBlockPenalty(const TByteMatrix& matrix);
std::int32_t ReferenceFinderLikePenalty(const TByteMatrix& matrix);
std::int32_t ReferenceBalancePenalty(const TByteMatrix& matrix);
std::int32_t ReferenceMaskPenalty(const TByteMatrix& matrix);

// Masks 0 to 7 laid out in `scratch` one after the other by
// TMatrixUtil::LayOutSymbol and scored by ReferenceMaskPenalty; the first
// of the lowest wins. `penalties` gets the eight scores.
std::int32_t ReferencePickMask(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                               std::int32_t version, TByteMatrix& scratch,
                               std::int32_t (&penalties)[8]);

}  // namespace qr::test_support
