// TQRCodeGenerator, the encoder's front: a text, an encoding and a quiet
// zone in, a square grid of dark and light modules out, asked by row and
// column. Every change of a setting encodes the text again, at level L.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qrcode/text_encoding.h"

namespace qr {

// An array of arrays of truth values, every inner array of one length,
// held in one block. Entry i reads as an array itself: a[i][j].
class T2DBooleanArray {
 public:
  // Inner array i, read in place.
  class TInner {
   public:
    std::size_t size() const { return size_; }
    bool operator[](std::size_t j) const {
      assert(j < size_);
      return values_[j] != 0;
    }

   private:
    friend class T2DBooleanArray;
    TInner(const std::uint8_t* values, std::size_t size) : values_(values), size_(size) {}
    const std::uint8_t* values_;
    std::size_t size_;
  };

  T2DBooleanArray() = default;
  // `outer` arrays of `inner` values given one inner array after the
  // other, each 1 for true or 0 for false.
  T2DBooleanArray(std::size_t outer, std::size_t inner, std::vector<std::uint8_t> values)
      : values_(std::move(values)), outer_(outer), inner_(inner) {
    assert(values_.size() == outer * inner);
  }

  std::size_t size() const { return outer_; }
  bool empty() const { return outer_ == 0; }
  TInner operator[](std::size_t i) const {
    assert(i < outer_);
    return {values_.data() + i * inner_, inner_};
  }
  bool operator==(const T2DBooleanArray&) const = default;

 private:
  std::vector<std::uint8_t> values_;
  std::size_t outer_ = 0;
  std::size_t inner_ = 0;
};

// The symbol's modules for `text` at level L, column first ([x][y], true
// for dark); empty when no symbol can be made.
T2DBooleanArray GenerateModules(const std::u16string& text, TQRTextEncoding encoding);

class TQRCodeGenerator {
 public:
  static constexpr std::int32_t kMaxQuietZone = 100;

  TQRCodeGenerator() = default;

  const std::u16string& Text() const { return text_; }
  // A different text is stored and encoded; the same text does nothing.
  void SetText(const std::u16string& text);
  TQRTextEncoding TextEncoding() const { return textEncoding_; }
  void SetTextEncoding(TQRTextEncoding encoding);
  std::int32_t QuietZoneWidth() const { return quietZoneWidth_; }
  // A different width within 0 .. 100 is stored and encoded; any other
  // value is ignored.
  void SetQuietZoneWidth(std::int32_t width);

  // The grid's extents, quiet zone included; 0 before the first encode.
  std::int32_t RowCount() const { return rowCount_; }
  std::int32_t ColumnCount() const { return columnCount_; }
  // Whether the module at `row`, `column` of the grid is dark; the quiet
  // zone and everything outside the grid read light.
  bool IsDark(std::int32_t row, std::int32_t column) const;

  // The symbol without its quiet zone, column first; empty before the
  // first encode and when the text makes no symbol.
  const T2DBooleanArray& DarkModules() const { return darkModules_; }

 private:
  friend struct TQRCodeGeneratorTestPeer;  // counts the encodes

  void Rebuild();

  std::u16string text_;
  std::int32_t rowCount_ = 0;
  std::int32_t columnCount_ = 0;
  TQRTextEncoding textEncoding_ = qteAuto;
  std::int32_t quietZoneWidth_ = 4;
  T2DBooleanArray darkModules_;
  int buildCount_ = 0;
};

}  // namespace qr
