// What a picture's own header declares, read from the file's bytes before
// any decoder is handed them: the limits of picture_codes.h are applied
// to the claims, so that a decoder that cannot be told to stop at a limit
// (the Windows Imaging Component decodes the whole picture at once) is
// never handed a picture beyond them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mc {

// The kinds of picture read, told apart by their first bytes alone.
enum class PictureKind { kNone, kPng, kJpeg, kBmp };
PictureKind KindOfPicture(const std::vector<unsigned char>& bytes);

// The size of a PNG, JPEG or BMP picture and the bits of one of its pixels
// as the file stores them (before any conversion to grey).
struct DeclaredPicture {
  std::uint64_t width = 0, height = 0;
  unsigned bitsPerPixel = 0;
};

// False where `bytes` starts as none of the three, or its header is cut
// short: the decoder then says why it cannot read it.
bool ReadDeclaredPicture(const std::vector<unsigned char>& bytes, DeclaredPicture& declared);

// What the decoder holds of a whole picture as the file stores it, in
// bytes, rows rounded up to whole bytes.
std::uint64_t DecodedFrameBytes(const DeclaredPicture& declared);

// A JPEG's layout as its segments give it. Scans are counted up to one
// more than kMaxJpegScans, then no further.
struct JpegLayout {
  int scans = 0;
  // What the decoder keeps of the whole picture at once: every coefficient
  // block of every component, where the picture comes in several scans
  // (progressive, or a first scan of fewer than all its components); 0 where
  // it is decoded a few rows at a time.
  std::uint64_t wholePictureBytes = 0;
};
JpegLayout ReadJpegLayout(const std::vector<unsigned char>& bytes);

// Why the JPEG in `bytes` is not decoded (more scans, or more memory, than
// the limits allow), or empty.
std::string JpegRefusal(const std::vector<unsigned char>& bytes);

}  // namespace mc
