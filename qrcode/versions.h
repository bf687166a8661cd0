// The symbology's fixed tables and the classes that read them: data modes
// with their indicators and count-field widths, error correction levels,
// and versions 1 to 40 with their Reed-Solomon block structure.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace qr {

enum TQRDataMode : std::uint8_t {
  dmEndOfMessage,
  dmNumeric,
  dmAlphanumeric,
  dmStructuredAppend,
  dmByte,
  dmEci,
  dmKanji,
  dmFnc1First,
  dmFnc1Second,
  dmHanzi,
};

class TVersion;

// The most EC codewords a block of the block table has (versions 1 to 40,
// every level).
inline constexpr std::int32_t kMaxEcPerBlock = 30;

// The 4-bit mode indicator.
std::int32_t ModeIndicator(TQRDataMode mode);
// The character-count field's width in bits for the version: 0 for the
// modes without a count.
std::int32_t CountFieldWidth(TQRDataMode mode, const TVersion& version);

class TErrorCorrectionLevel {
 public:
  // The 2-bit indicator of the format information: L 1, M 0, Q 3, H 2.
  static constexpr std::int32_t kL = 1, kM = 0, kQ = 3, kH = 2;

  TErrorCorrectionLevel() = default;
  explicit TErrorCorrectionLevel(std::int32_t indicator) : Indicator(indicator) {}
  void AssignFrom(const TErrorCorrectionLevel& other) { Indicator = other.Indicator; }
  // The level's place among a version's block sets: L 0, M 1, Q 2, H 3.
  std::int32_t TableIndex() const;

  std::int32_t Indicator = 0;
};

// One group of equally sized blocks.
class TECB {
 public:
  TECB(std::int32_t blocks, std::int32_t dataPerBlock)
      : groupBlocks_(blocks), dataPerBlock_(dataPerBlock) {}
  std::int32_t GroupBlocks() const { return groupBlocks_; }
  std::int32_t DataPerBlock() const { return dataPerBlock_; }

 private:
  std::int32_t groupBlocks_;
  std::int32_t dataPerBlock_;
};
// A block set's groups: one or two, read in place.
using TECBArray = std::span<const TECB>;

// A version's blocks at one level: one or two groups, the second with one
// data codeword a block more.
class TECBlocks {
 public:
  TECBlocks(std::int32_t ecPerBlock, TECB first);
  TECBlocks(std::int32_t ecPerBlock, TECB first, TECB second);
  std::int32_t EcPerBlock() const { return ecPerBlock_; }
  TECBArray Groups() const { return {groups_.data(), static_cast<std::size_t>(groupCount_)}; }
  std::int32_t BlockTotal() const;
  std::int32_t EcTotal() const { return ecPerBlock_ * BlockTotal(); }

 private:
  std::int32_t ecPerBlock_;
  // Held by value: a version record is made many times per symbol.
  std::array<TECB, 2> groups_;
  std::int32_t groupCount_;
};

class TVersion {
 public:
  // The block sets in level order L, M, Q, H.
  TVersion(std::int32_t versionNo, TECBlocks l, TECBlocks m, TECBlocks q, TECBlocks h);

  std::int32_t VersionNo() const { return versionNo_; }
  const TECBlocks& LevelBlocksFor(const TErrorCorrectionLevel& level) const;
  std::int32_t CodewordCount() const { return codewordCount_; }
  std::int32_t SideModules() const { return 4 * versionNo_ + 17; }

 private:
  std::int32_t versionNo_;
  std::array<TECBlocks, 4> levelBlocks_;
  std::int32_t codewordCount_;
};

// Version n (1 to 40) built afresh from the table; nullptr for any other n.
std::unique_ptr<TVersion> MakeVersion(std::int32_t n);

}  // namespace qr
