// Reed-Solomon error correction codewords over a Galois field, and the
// record of one block's data and EC codewords.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qrcode/galois_field.h"

namespace qr {

using TByteArray = std::vector<std::uint8_t>;

class TReedSolomonEncoder {
 public:
  // The generator polynomials of the QR code field are compiled in up to
  // this degree, as many EC codewords as a block of the block table has.
  static constexpr std::int32_t kCompiledGeneratorDegree = 30;

  // The field outlives the encoder; its polynomials stay with the field.
  explicit TReedSolomonEncoder(TGenericGF& field);

  // The product of (x + alpha^(i + RootOffset)) for i = 0 .. degree - 1,
  // built one degree at a time and kept for the encoder's life.
  TGenericGFPoly* GeneratorOfDegree(std::int32_t degree);

  // `words` holds the data codewords (each below the field size) followed
  // by ecCount slots; on return the slots hold the EC codewords, the
  // remainder of data(x) * x^ecCount divided by the generator of degree
  // ecCount, highest power first. Without slots or without data the
  // buffer is left as it is.
  void FillEcWords(TIntegerArray& words, std::int32_t ecCount);

 private:
  TGenericGF& codeField_;
  // Entry d is the generator of degree d; the field owns them. The entry
  // of degree 0, [1], is made when a generator is first asked for.
  std::vector<TGenericGFPoly*> generatorCache_;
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
