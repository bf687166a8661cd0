// The platform-free part of the picture reader: one bounded read of the
// file into memory, the size limits' words, the shrinking for zbar and the
// inverted retry. The pictures are decoded by the platform's part.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "issuer/grey_picture.h"
#include "issuer/picture_codes.h"
#include "qrcode/zbar/qr_symbols.h"

namespace mc {

std::string Mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

namespace {

const std::string& PictureLimits() {
  static const std::string limits = std::to_string(kMaxPicturePixels >> 20) + " megapixels, " +
                                    std::to_string(kMaxPictureSide) + " pixels a side";
  return limits;
}

}  // namespace

// The product is taken in 64 bits, so that it cannot wrap where size_t
// has 32.
std::string SizeRefusal(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return "the picture declares no pixels";
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
    return "the picture declares " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than this decoder reads (" + PictureLimits() + ")";
  }
  return {};
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != stdin) std::fclose(file);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or standard input for "-", in one read that stops at
// kMaxPictureBytes + 1: a pipe can be read only once, and an endless one is
// refused without reading it all.
bool ReadPictureFile(const std::string& path, std::vector<unsigned char>& bytes,
                     std::string& error) {
  const bool fromInput = path == "-";
  std::uint64_t expected = kMaxPictureBytes + 1;
  // UTF-8, as the command line gives it, on every platform.
  const std::filesystem::path file_path(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  if (!fromInput) {
    std::error_code failed;
    const std::filesystem::file_status status = std::filesystem::status(file_path, failed);
    if (std::filesystem::is_directory(status)) {
      error = "it is a directory, not a picture";
      return false;
    }
    if (std::filesystem::is_regular_file(status)) {
      const std::uintmax_t size = std::filesystem::file_size(file_path, failed);
      if (!failed && size > kMaxPictureBytes) {
        error = "it is " + std::to_string(size) + " bytes, more than the " +
                Mebibytes(kMaxPictureBytes) + " a picture may have";
        return false;
      }
      if (!failed) expected = size + 1;
    }
  }
  errno = 0;
  File file(fromInput ? PictureInput() : OpenPictureFile(file_path));
  if (!file) {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return false;
  }
  // Reserved once, so that growing never holds two copies; pages are taken
  // only as they are filled.
  bytes.reserve(expected);
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  while (bytes.size() <= kMaxPictureBytes) {
    const std::size_t have = bytes.size();
    const std::size_t want = std::min<std::uint64_t>(kChunk, kMaxPictureBytes + 1 - have);
    bytes.resize(have + want);
    errno = 0;
    const std::size_t got = std::fread(bytes.data() + have, 1, want, file.get());
    bytes.resize(have + got);
    if (got == want) continue;
    if (std::feof(file.get())) break;
    if (errno == EINTR || errno == EAGAIN) {
      // A non-blocking descriptor has no more yet: the rest is waited for.
      std::clearerr(file.get());
      if (errno == EAGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    error = std::string("cannot read it: ") + std::strerror(errno);
    return false;
  }
  if (bytes.size() > kMaxPictureBytes) {
    error = "it holds more than the " + Mebibytes(kMaxPictureBytes) +
            " a picture may have (read no further)";
    return false;
  }
  if (bytes.empty()) {
    error = "it is empty";
    return false;
  }
  return true;
}

// The picture shrunk by the least whole factor that brings it within
// kMaxScannedPixels; the squares at the right and bottom edges may be cut.
void ShrinkForScanning(GreyPicture& picture) {
  const auto shrunk = [&](std::uint64_t side, unsigned factor) {
    return (side + factor - 1) / factor;
  };
  unsigned factor = 1;
  while (shrunk(picture.width, factor) * shrunk(picture.height, factor) > kMaxScannedPixels)
    ++factor;
  if (factor == 1) return;
  const auto width = static_cast<unsigned>(shrunk(picture.width, factor));
  const auto height = static_cast<unsigned>(shrunk(picture.height, factor));
  std::vector<unsigned char> pixels(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y) {
    const unsigned top = y * factor, bottom = std::min(top + factor, picture.height);
    for (unsigned x = 0; x < width; ++x) {
      const unsigned left = x * factor, right = std::min(left + factor, picture.width);
      std::uint64_t sum = 0;
      for (unsigned row = top; row < bottom; ++row) {
        const unsigned char* line = picture.pixels.data() + std::size_t{row} * picture.width;
        for (unsigned column = left; column < right; ++column) sum += line[column];
      }
      const std::uint64_t count = std::uint64_t{bottom - top} * (right - left);
      pixels[std::size_t{y} * width + x] = static_cast<unsigned char>((sum + count / 2) / count);
    }
  }
  picture = {width, height, std::move(pixels)};
}

}  // namespace

PictureCodes ReadPictureCodes(const std::string& path) {
  PictureCodes codes;
  GreyPicture picture;
  {
    // The file's bytes are let go before zbar makes its copies.
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, bytes, codes.error) || !DecodeGreyPicture(bytes, picture, codes.error)) {
      return codes;
    }
  }
  ShrinkForScanning(picture);
  codes.texts = ReadQrSymbols(picture.pixels.data(), picture.width, picture.height);
  if (codes.texts.empty()) {
    // A light symbol on a dark ground (a dark theme, a negative): zbar
    // looks for dark modules only. Inverted in place, no second copy.
    for (unsigned char& pixel : picture.pixels) pixel = static_cast<unsigned char>(255 - pixel);
    codes.texts = ReadQrSymbols(picture.pixels.data(), picture.width, picture.height);
  }
  if (codes.texts.empty()) codes.error = "no QR code found in it (dark on light nor light on dark)";
  return codes;
}

}  // namespace mc
