#include "issuer/picture_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "issuer/grey_picture.h"
#include "issuer/picture_codes.h"

namespace mc {

namespace {

std::uint32_t BigEndian16(const unsigned char* at) { return std::uint32_t{at[0]} << 8 | at[1]; }
std::uint32_t BigEndian32(const unsigned char* at) {
  return BigEndian16(at) << 16 | BigEndian16(at + 2);
}
std::uint32_t LittleEndian16(const unsigned char* at) { return std::uint32_t{at[1]} << 8 | at[0]; }
std::uint32_t LittleEndian32(const unsigned char* at) {
  return LittleEndian16(at + 2) << 16 | LittleEndian16(at);
}

// PNG: the signature, then the IHDR chunk (its length and type, then width,
// height, bit depth and colour type).
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kPngWidthAt = 16, kPngHeightAt = 20, kPngBitDepthAt = 24,
                      kPngColourTypeAt = 25, kPngHeaderEnd = 26;
// Samples a pixel, by colour type (grey, -, RGB, palette, grey and alpha,
// -, RGBA); 0 for the types that do not exist.
constexpr unsigned kPngSamples[] = {1, 0, 3, 1, 2, 0, 4};

// BMP: the file header (14 bytes), then the bitmap header, whose size tells
// the OS/2 form (12 bytes: 16-bit width and height) from the Windows ones.
constexpr std::size_t kBmpHeaderSizeAt = 14, kBmpSizesAt = 18;
constexpr std::uint32_t kBmpCoreHeaderSize = 12;
constexpr std::size_t kBmpCoreBitsAt = 24, kBmpBitsAt = 28, kBmpHeaderEnd = 30;

// JPEG markers.
constexpr unsigned kStartOfScan = 0xDA, kEndOfImage = 0xD9, kStartOfImage = 0xD8;
constexpr bool IsStartOfFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
constexpr bool IsProgressiveFrame(unsigned marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}
constexpr bool IsRestart(unsigned marker) { return marker >= 0xD0 && marker <= 0xD7; }
constexpr unsigned kDctSize = 8;           // samples a block side
constexpr std::uint64_t kBlockBytes = 128;  // 64 coefficients of 16 bits
constexpr unsigned kMaxSamplingFactor = 4;

struct JpegFrame {
  bool found = false, progressive = false;
  unsigned precision = 0, width = 0, height = 0, components = 0;
  unsigned horizontal[256] = {}, vertical[256] = {};
};

// The frame and the scans, segment after segment; the data of a scan is
// passed over up to the next marker (a 0xFF that is not a stuffed byte or
// a restart), as a decoder does, and so are stray bytes between segments.
void WalkJpeg(const std::vector<unsigned char>& bytes, JpegFrame& frame, int& scans,
              unsigned& firstScanComponents) {
  const std::size_t size = bytes.size();
  std::size_t at = 2;  // after the start of image
  while (at + 1 < size) {
    if (bytes[at] != 0xFF) {
      ++at;
      continue;
    }
    const unsigned marker = bytes[at + 1];
    if (marker == 0xFF) {  // a fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0x00 || IsRestart(marker) || marker == 0x01 || marker == kStartOfImage) {
      at += 2;
      continue;
    }
    if (marker == kEndOfImage || at + 4 > size) return;
    const std::size_t length = BigEndian16(&bytes[at + 2]);
    if (length < 2 || at + 2 + length > size) return;  // cut short: the decoder says so
    const unsigned char* body = &bytes[at + 4];
    const std::size_t bodyLength = length - 2;
    if (IsStartOfFrame(marker) && !frame.found && bodyLength >= 6) {
      frame.found = true;
      frame.progressive = IsProgressiveFrame(marker);
      frame.precision = body[0];
      frame.height = BigEndian16(body + 1);
      frame.width = BigEndian16(body + 3);
      frame.components = std::min<std::size_t>(body[5], (bodyLength - 6) / 3);
      for (unsigned i = 0; i < frame.components; ++i) {
        frame.horizontal[i] = body[6 + 3 * i + 1] >> 4;
        frame.vertical[i] = body[6 + 3 * i + 1] & 0x0F;
      }
    } else if (marker == kStartOfScan && bodyLength >= 1) {
      if (scans == 0) firstScanComponents = body[0];
      if (++scans > kMaxJpegScans) return;
    }
    at += 2 + length;
  }
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) {
  return (value + step - 1) / step * step;
}

// As libjpeg lays a component out: its size in blocks from the picture's
// size scaled by its sampling against the largest, rounded up to whole
// groups of its sampling factors.
std::uint64_t CoefficientBytes(const JpegFrame& frame) {
  unsigned largestHorizontal = 0, largestVertical = 0;
  for (unsigned i = 0; i < frame.components; ++i) {
    if (frame.horizontal[i] < 1 || frame.horizontal[i] > kMaxSamplingFactor ||
        frame.vertical[i] < 1 || frame.vertical[i] > kMaxSamplingFactor) {
      return 0;  // not a picture any decoder reads: it says so
    }
    largestHorizontal = std::max(largestHorizontal, frame.horizontal[i]);
    largestVertical = std::max(largestVertical, frame.vertical[i]);
  }
  std::uint64_t bytes = 0;
  for (unsigned i = 0; i < frame.components; ++i) {
    const std::uint64_t across = (std::uint64_t{frame.width} * frame.horizontal[i] +
                                  largestHorizontal * kDctSize - 1) /
                                 (largestHorizontal * kDctSize);
    const std::uint64_t down = (std::uint64_t{frame.height} * frame.vertical[i] +
                                largestVertical * kDctSize - 1) /
                               (largestVertical * kDctSize);
    bytes += RoundUp(across, frame.horizontal[i]) * RoundUp(down, frame.vertical[i]) * kBlockBytes;
  }
  return bytes;
}

template <std::size_t kLength>
bool StartsWith(const std::vector<unsigned char>& bytes, const unsigned char (&start)[kLength]) {
  return bytes.size() >= kLength && std::equal(start, start + kLength, bytes.begin());
}

}  // namespace

PictureKind KindOfPicture(const std::vector<unsigned char>& bytes) {
  static constexpr unsigned char kJpegStart[] = {0xFF, 0xD8, 0xFF};
  static constexpr unsigned char kBmpStart[] = {'B', 'M'};
  if (StartsWith(bytes, kPngSignature)) return PictureKind::kPng;
  if (StartsWith(bytes, kJpegStart)) return PictureKind::kJpeg;
  if (StartsWith(bytes, kBmpStart)) return PictureKind::kBmp;
  return PictureKind::kNone;
}

bool ReadDeclaredPicture(const std::vector<unsigned char>& bytes, DeclaredPicture& declared) {
  const PictureKind kind = KindOfPicture(bytes);
  if (kind == PictureKind::kPng) {
    if (bytes.size() < kPngHeaderEnd) return false;
    const unsigned colourType = bytes[kPngColourTypeAt];
    if (colourType >= std::size(kPngSamples) || kPngSamples[colourType] == 0) return false;
    declared = {BigEndian32(&bytes[kPngWidthAt]), BigEndian32(&bytes[kPngHeightAt]),
                bytes[kPngBitDepthAt] * kPngSamples[colourType]};
    return true;
  }
  if (kind == PictureKind::kJpeg) {
    JpegFrame frame;
    int scans = 0;
    unsigned firstScanComponents = 0;
    WalkJpeg(bytes, frame, scans, firstScanComponents);
    if (!frame.found) return false;
    declared = {frame.width, frame.height, (frame.precision > 8 ? 16u : 8u) * frame.components};
    return true;
  }
  if (kind == PictureKind::kBmp) {
    if (bytes.size() < kBmpHeaderSizeAt + 4) return false;
    if (LittleEndian32(&bytes[kBmpHeaderSizeAt]) == kBmpCoreHeaderSize) {
      if (bytes.size() < kBmpCoreBitsAt + 2) return false;
      declared = {LittleEndian16(&bytes[kBmpSizesAt]), LittleEndian16(&bytes[kBmpSizesAt + 2]),
                  LittleEndian16(&bytes[kBmpCoreBitsAt])};
      return true;
    }
    if (bytes.size() < kBmpHeaderEnd) return false;
    // A negative height stores the rows top down; its size is the same.
    const auto height = static_cast<std::int32_t>(LittleEndian32(&bytes[kBmpSizesAt + 4]));
    declared = {LittleEndian32(&bytes[kBmpSizesAt]),
                height < 0 ? std::uint64_t{0} - static_cast<std::int64_t>(height)
                           : static_cast<std::uint64_t>(height),
                LittleEndian16(&bytes[kBmpBitsAt])};
    return true;
  }
  return false;
}

std::uint64_t DecodedFrameBytes(const DeclaredPicture& declared) {
  return (declared.width * declared.bitsPerPixel + 7) / 8 * declared.height;
}

JpegLayout ReadJpegLayout(const std::vector<unsigned char>& bytes) {
  JpegFrame frame;
  JpegLayout layout;
  unsigned firstScanComponents = 0;
  WalkJpeg(bytes, frame, layout.scans, firstScanComponents);
  if (frame.found &&
      (frame.progressive || (layout.scans > 0 && firstScanComponents < frame.components))) {
    layout.wholePictureBytes = CoefficientBytes(frame);
  }
  return layout;
}

std::string JpegRefusal(const std::vector<unsigned char>& bytes) {
  const JpegLayout layout = ReadJpegLayout(bytes);
  // Each scan is a pass over the whole picture: a photograph has about ten.
  if (layout.scans > kMaxJpegScans) {
    return "the JPEG picture comes in more than " + std::to_string(kMaxJpegScans) +
           " scans, more than this decoder reads";
  }
  if (layout.wholePictureBytes > kMaxJpegWorkingBytes) {
    return "the JPEG picture (progressive, or in several scans) needs " +
           Mebibytes(layout.wholePictureBytes) + " to decode, more than the " +
           Mebibytes(kMaxJpegWorkingBytes) + " this decoder allows";
  }
  return {};
}

}  // namespace mc
