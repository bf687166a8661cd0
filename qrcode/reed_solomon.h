// Reed-Solomon error correction codewords over a Galois field, and the
// record of one block's data and EC codewords.
#pragma once

#include <cstdint>
#include <vector>

#include "qrcode/galois_field.h"

namespace qr {

using TByteArray = std::vector<std::uint8_t>;

class TReedSolomonEncoder {
 public:
  // The field outlives the encoder; its polynomials stay with the field.
  explicit TReedSolomonEncoder(TGenericGF& field);

  // The product of (x + alpha^(i + RootOffset)) for i = 0 .. degree - 1,
  // built one degree at a time and kept for the encoder's life.
  TGenericGFPoly* GeneratorOfDegree(std::int32_t degree);

  // `words` holds the data codewords followed by ecCount slots; on return
  // the slots hold the EC codewords, right-aligned. Without slots or
  // without data the buffer is left as it is.
  void FillEcWords(TIntegerArray& words, std::int32_t ecCount);

 private:
  TGenericGF& codeField_;
  std::vector<TGenericGFPoly*> generatorCache_;  // not owned: the field owns them
};

class TBlockPair {
 public:
  TBlockPair(TByteArray data, TByteArray ec) : data_(std::move(data)), ec_(std::move(ec)) {}
  const TByteArray& BlockData() const { return data_; }
  const TByteArray& BlockEc() const { return ec_; }

 private:
  TByteArray data_;
  TByteArray ec_;
};

}  // namespace qr
