/*
 * Turns the constant block table into the objects that hold a version's structure. A version
 * number picks a row, MakeVersion wraps the row's four levels in TECBlocks, and TVersion adds up
 * its codeword total once, in the constructor. A level is looked up through
 * TErrorCorrectionLevel::TableIndex, because the indicator's numbering is not the order of the
 * columns. The two mode functions stand apart from this: they index kModes by the enum value, and
 * CountFieldWidth takes just the version number from a TVersion.
 */
#include "qrcode/versions.h"

#include <array>
#include <cassert>

namespace qr {

namespace {

// A row's position is its lookup key: the enum value indexes kModes directly, so a change to the
// order of TQRDataMode needs the same change in the table. The indicator can't serve as the index,
// since dmFnc1First sits in row 7 with indicator 5.
struct ModeRow {
  std::int32_t indicator;
  std::int32_t widths[3];  // versions 1-9, 10-26, 27-40
};

// Mode indicators and character-count widths, ISO/IEC 18004 tables 2 and 3
// (Hanzi as GB/T 18284 adds it), in the order of TQRDataMode.
constexpr std::array<ModeRow, 10> kModes = {{
    {0x0, {0, 0, 0}},     // dmEndOfMessage
    {0x1, {10, 12, 14}},  // dmNumeric
    {0x2, {9, 11, 13}},   // dmAlphanumeric
    {0x3, {0, 0, 0}},     // dmStructuredAppend
    {0x4, {8, 16, 16}},   // dmByte
    {0x7, {0, 0, 0}},     // dmEci
    {0x8, {8, 10, 12}},   // dmKanji
    {0x5, {0, 0, 0}},     // dmFnc1First
    {0x9, {0, 0, 0}},     // dmFnc1Second
    {0xD, {8, 10, 12}},   // dmHanzi
}};

// One level of one version: EC codewords per block, then the groups as
// (blocks, data codewords per block); a second group of 0 blocks is none.
struct LevelRow {
  // Version 5 at level Q is {18, 2, 15, 2, 16}: two blocks of 15 data codewords and two of 16,
  // each with 18 EC codewords, so 2 * (15 + 18) + 2 * (16 + 18) = 134 codewords. Level L of that
  // version, {26, 1, 108, 0, 0}, comes to 134 as well.
  std::int32_t ecPerBlock;
  std::int32_t blocks1, data1, blocks2, data2;
};

// Error correction characteristics, ISO/IEC 18004 table 9: for versions 1
// to 40, the levels L, M, Q and H.
constexpr std::array<std::array<LevelRow, 4>, 40> kBlockTable = {{
    {{{7, 1, 19, 0, 0}, {10, 1, 16, 0, 0}, {13, 1, 13, 0, 0}, {17, 1, 9, 0, 0}}},
    {{{10, 1, 34, 0, 0}, {16, 1, 28, 0, 0}, {22, 1, 22, 0, 0}, {28, 1, 16, 0, 0}}},
    {{{15, 1, 55, 0, 0}, {26, 1, 44, 0, 0}, {18, 2, 17, 0, 0}, {22, 2, 13, 0, 0}}},
    {{{20, 1, 80, 0, 0}, {18, 2, 32, 0, 0}, {26, 2, 24, 0, 0}, {16, 4, 9, 0, 0}}},
    {{{26, 1, 108, 0, 0}, {24, 2, 43, 0, 0}, {18, 2, 15, 2, 16}, {22, 2, 11, 2, 12}}},
    {{{18, 2, 68, 0, 0}, {16, 4, 27, 0, 0}, {24, 4, 19, 0, 0}, {28, 4, 15, 0, 0}}},
    {{{20, 2, 78, 0, 0}, {18, 4, 31, 0, 0}, {18, 2, 14, 4, 15}, {26, 4, 13, 1, 14}}},
    {{{24, 2, 97, 0, 0}, {22, 2, 38, 2, 39}, {22, 4, 18, 2, 19}, {26, 4, 14, 2, 15}}},
    {{{30, 2, 116, 0, 0}, {22, 3, 36, 2, 37}, {20, 4, 16, 4, 17}, {24, 4, 12, 4, 13}}},
    {{{18, 2, 68, 2, 69}, {26, 4, 43, 1, 44}, {24, 6, 19, 2, 20}, {28, 6, 15, 2, 16}}},
    {{{20, 4, 81, 0, 0}, {30, 1, 50, 4, 51}, {28, 4, 22, 4, 23}, {24, 3, 12, 8, 13}}},
    {{{24, 2, 92, 2, 93}, {22, 6, 36, 2, 37}, {26, 4, 20, 6, 21}, {28, 7, 14, 4, 15}}},
    {{{26, 4, 107, 0, 0}, {22, 8, 37, 1, 38}, {24, 8, 20, 4, 21}, {22, 12, 11, 4, 12}}},
    {{{30, 3, 115, 1, 116}, {24, 4, 40, 5, 41}, {20, 11, 16, 5, 17}, {24, 11, 12, 5, 13}}},
    {{{22, 5, 87, 1, 88}, {24, 5, 41, 5, 42}, {30, 5, 24, 7, 25}, {24, 11, 12, 7, 13}}},
    {{{24, 5, 98, 1, 99}, {28, 7, 45, 3, 46}, {24, 15, 19, 2, 20}, {30, 3, 15, 13, 16}}},
    {{{28, 1, 107, 5, 108}, {28, 10, 46, 1, 47}, {28, 1, 22, 15, 23}, {28, 2, 14, 17, 15}}},
    {{{30, 5, 120, 1, 121}, {26, 9, 43, 4, 44}, {28, 17, 22, 1, 23}, {28, 2, 14, 19, 15}}},
    {{{28, 3, 113, 4, 114}, {26, 3, 44, 11, 45}, {26, 17, 21, 4, 22}, {26, 9, 13, 16, 14}}},
    {{{28, 3, 107, 5, 108}, {26, 3, 41, 13, 42}, {30, 15, 24, 5, 25}, {28, 15, 15, 10, 16}}},
    {{{28, 4, 116, 4, 117}, {26, 17, 42, 0, 0}, {28, 17, 22, 6, 23}, {30, 19, 16, 6, 17}}},
    {{{28, 2, 111, 7, 112}, {28, 17, 46, 0, 0}, {30, 7, 24, 16, 25}, {24, 34, 13, 0, 0}}},
    {{{30, 4, 121, 5, 122}, {28, 4, 47, 14, 48}, {30, 11, 24, 14, 25}, {30, 16, 15, 14, 16}}},
    {{{30, 6, 117, 4, 118}, {28, 6, 45, 14, 46}, {30, 11, 24, 16, 25}, {30, 30, 16, 2, 17}}},
    {{{26, 8, 106, 4, 107}, {28, 8, 47, 13, 48}, {30, 7, 24, 22, 25}, {30, 22, 15, 13, 16}}},
    {{{28, 10, 114, 2, 115}, {28, 19, 46, 4, 47}, {28, 28, 22, 6, 23}, {30, 33, 16, 4, 17}}},
    {{{30, 8, 122, 4, 123}, {28, 22, 45, 3, 46}, {30, 8, 23, 26, 24}, {30, 12, 15, 28, 16}}},
    {{{30, 3, 117, 10, 118}, {28, 3, 45, 23, 46}, {30, 4, 24, 31, 25}, {30, 11, 15, 31, 16}}},
    {{{30, 7, 116, 7, 117}, {28, 21, 45, 7, 46}, {30, 1, 23, 37, 24}, {30, 19, 15, 26, 16}}},
    {{{30, 5, 115, 10, 116}, {28, 19, 47, 10, 48}, {30, 15, 24, 25, 25}, {30, 23, 15, 25, 16}}},
    {{{30, 13, 115, 3, 116}, {28, 2, 46, 29, 47}, {30, 42, 24, 1, 25}, {30, 23, 15, 28, 16}}},
    {{{30, 17, 115, 0, 0}, {28, 10, 46, 23, 47}, {30, 10, 24, 35, 25}, {30, 19, 15, 35, 16}}},
    {{{30, 17, 115, 1, 116}, {28, 14, 46, 21, 47}, {30, 29, 24, 19, 25}, {30, 11, 15, 46, 16}}},
    {{{30, 13, 115, 6, 116}, {28, 14, 46, 23, 47}, {30, 44, 24, 7, 25}, {30, 59, 16, 1, 17}}},
    {{{30, 12, 121, 7, 122}, {28, 12, 47, 26, 48}, {30, 39, 24, 14, 25}, {30, 22, 15, 41, 16}}},
    {{{30, 6, 121, 14, 122}, {28, 6, 47, 34, 48}, {30, 46, 24, 10, 25}, {30, 2, 15, 64, 16}}},
    {{{30, 17, 122, 4, 123}, {28, 29, 46, 14, 47}, {30, 49, 24, 10, 25}, {30, 24, 15, 46, 16}}},
    {{{30, 4, 122, 18, 123}, {28, 13, 46, 32, 47}, {30, 48, 24, 14, 25}, {30, 42, 15, 32, 16}}},
    {{{30, 20, 117, 4, 118}, {28, 40, 47, 7, 48}, {30, 43, 24, 22, 25}, {30, 10, 15, 67, 16}}},
    {{{30, 19, 118, 6, 119}, {28, 18, 47, 31, 48}, {30, 34, 24, 34, 25}, {30, 20, 15, 61, 16}}},
}};

// Run at compile time, so an edit to the table that goes past the limit stops the build. A new row
// with more than 30 EC codewords a block needs the constant in the header raised with it.
static_assert(
    [] {
      for (const std::array<LevelRow, 4>& version : kBlockTable) {
        for (const LevelRow& level : version) {
          if (level.ecPerBlock > kMaxEcPerBlock) return false;
        }
      }
      return true;
    }(),
    "kMaxEcPerBlock is the most EC codewords of a block");

// The constructor is chosen by the block count so that Groups() has the right length. Passing an
// empty second group to the three-argument form would make every reader of Groups() meet a group
// of 0 blocks.
TECBlocks MakeBlocks(const LevelRow& row) {
  if (row.blocks2 == 0) return TECBlocks(row.ecPerBlock, TECB(row.blocks1, row.data1));
  return TECBlocks(row.ecPerBlock, TECB(row.blocks1, row.data1), TECB(row.blocks2, row.data2));
}

}  // namespace

// The mode is used as an index without a range check, so it must be one of the ten enumerators.
std::int32_t ModeIndicator(TQRDataMode mode) { return kModes[mode].indicator; }

std::int32_t CountFieldWidth(TQRDataMode mode, const TVersion& version) {
  const std::int32_t n = version.VersionNo();
  // The limits are inclusive: versions 9, 10, 26 and 27 take columns 0, 1, 1 and 2. For dmByte the
  // field thus grows from 8 to 16 bits between versions 9 and 10.
  return kModes[mode].widths[n <= 9 ? 0 : n <= 26 ? 1 : 2];
}

// Maps the indicator to the column order L, M, Q, H. Using the indicator itself as the index would
// swap L with M and Q with H, as L is 1 and M is 0. A default-constructed level has indicator 0
// and so counts as M.
std::int32_t TErrorCorrectionLevel::TableIndex() const {
  switch (Indicator) {
    case kL: return 0;
    case kM: return 1;
    case kQ: return 2;
    case kH: return 3;
  }
  // With NDEBUG the assert is gone, and an indicator outside 0 to 3 falls through to column 0,
  // level L.
  assert(false && "not a level indicator");
  return 0;
}

// TECB has no default constructor, so the unused slot needs a filler; groupCount_ of 1 keeps it
// out of Groups().
TECBlocks::TECBlocks(std::int32_t ecPerBlock, TECB first)
    : ecPerBlock_(ecPerBlock), groups_{first, TECB(0, 0)}, groupCount_(1) {}

TECBlocks::TECBlocks(std::int32_t ecPerBlock, TECB first, TECB second)
    : ecPerBlock_(ecPerBlock), groups_{first, second}, groupCount_(2) {}

// For version 5 at level Q this is 2 + 2 = 4 blocks, from which EcTotal() makes 18 * 4 = 72.
std::int32_t TECBlocks::BlockTotal() const {
  std::int32_t total = 0;
  for (const TECB& group : Groups()) total += group.GroupBlocks();
  return total;
}

TVersion::TVersion(std::int32_t versionNo, TECBlocks l, TECBlocks m, TECBlocks q, TECBlocks h)
    : versionNo_(versionNo), levelBlocks_{l, m, q, h}, codewordCount_(0) {
  // The total is taken from level L alone: the levels of a version split the same number of
  // codewords differently. Version 1 gives 19 + 7 = 26 at L and 9 + 17 = 26 at H.
  const TECBlocks& first = levelBlocks_[0];
  for (const TECB& group : first.Groups()) {
    codewordCount_ += group.GroupBlocks() * (group.DataPerBlock() + first.EcPerBlock());
  }
}

// The reference points into this object, so it must not be kept longer than the TVersion itself.
const TECBlocks& TVersion::LevelBlocksFor(const TErrorCorrectionLevel& level) const {
  return levelBlocks_[static_cast<std::size_t>(level.TableIndex())];
}

std::unique_ptr<TVersion> MakeVersion(std::int32_t n) {
  if (n < 1 || n > 40) return nullptr;
  // Version 1 is row 0. The range check above has to come first, because operator[] on the array
  // checks nothing.
  const std::array<LevelRow, 4>& rows = kBlockTable[static_cast<std::size_t>(n - 1)];
  return std::make_unique<TVersion>(n, MakeBlocks(rows[0]), MakeBlocks(rows[1]),
                                    MakeBlocks(rows[2]), MakeBlocks(rows[3]));
}

}  // namespace qr
