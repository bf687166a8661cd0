// The QR codes in a picture: a photograph or a screenshot of the QR code
// window, as a customer sends it instead of the text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mc {

// What a picture may take, whoever sent it: a customer's picture is read
// within these bounds or refused, so that no file, however small, makes the
// decoder take more than about 256 MB or more than seconds. The decoder's
// --help and its manual page state them.
//
// The file, or the stream from a pipe, is read whole into memory once.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{64} << 20;  // 64 MiB
// A photograph of a phone's 48-megapixel camera fits; the picture is held
// as one byte of grey a pixel.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{64} << 20;  // 64 megapixels
inline constexpr std::uint32_t kMaxPictureSide = 65535;  // pixels, the most a JPEG can declare
// What libjpeg may allocate for one picture besides the grey result: a
// progressive JPEG keeps every coefficient of the picture until its last
// scan (2 bytes for each of its samples), which a 32-megapixel colour
// photograph in the usual 4:2:0 sampling fits.
inline constexpr std::uint64_t kMaxJpegWorkingBytes = std::uint64_t{100} << 20;  // 100 MiB
// A photograph has about ten scans; a file of thousands of tiny scans would
// make libjpeg go over the whole picture once for each.
inline constexpr int kMaxJpegScans = 100;
// The Windows Imaging Component decodes a whole picture at once, as the
// file stores it: at most the largest picture allowed in 8-bit colour (a
// 48-megapixel photograph is 144 MiB). 16 bits a sample, or an alpha
// channel, at that size would be 256 to 512 MiB.
inline constexpr std::uint64_t kMaxDecodedFrameBytes = kMaxPicturePixels * 3;  // 192 MiB
// zbar's search for finder patterns takes time and memory that grow faster
// than the picture: 16 megapixels of tiny finder patterns take it minutes.
// It is shown no more than this: a larger picture is shrunk first, each
// square of n x n pixels averaged. A phone's photograph of the QR code
// window and a 4K screenshot, halved, keep modules of several pixels.
inline constexpr std::uint64_t kMaxScannedPixels = std::uint64_t{4} << 20;  // 2048 x 2048

struct PictureCodes {
  std::vector<std::string> texts;  // each QR symbol's bytes, as zbar reads them
  std::string error;               // why the picture could not be read, or empty
};

// Whether this build reads pictures at all (it needs zbar: the core-only
// build and scripts/run's build of the command line have none).
bool CanReadPictures();

// The QR symbols in the PNG or JPEG file (or BMP, on Windows) at `path`
// ("-" is standard input), told apart by the file's first bytes, not its
// name. Any file that can be opened is read the same way, a pipe, a FIFO or a device too: once, into
// memory, within kMaxPictureBytes. Where zbar finds no symbol, the picture
// is also tried inverted (a light symbol on a dark ground).
PictureCodes ReadPictureCodes(const std::string& path);

}  // namespace mc
