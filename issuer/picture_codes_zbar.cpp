// Pictures through libpng and libjpeg, read as grey from one bounded read
// of the file into memory, and QR symbols found in them by libzbar.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "issuer/picture_codes.h"
#include "qrcode/zbar/qr_symbols.h"

namespace mc {

namespace {

struct GreyPicture {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> pixels;  // one byte a pixel, row after row
};

std::string Mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

const std::string& PictureLimits() {
  static const std::string limits = std::to_string(kMaxPicturePixels >> 20) + " megapixels, " +
                                    std::to_string(kMaxPictureSide) + " pixels a side";
  return limits;
}

// Why a picture of the size its header declares is not decoded, or empty.
// Checked before anything of that size is allocated; the product is taken
// in 64 bits, so that it cannot wrap where size_t has 32.
std::string SizeRefusal(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return "the picture declares no pixels";
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
    return "the picture declares " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than this decoder reads (" + PictureLimits() + ")";
  }
  return {};
}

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
  if (!fromInput) {
    std::error_code failed;
    const std::filesystem::file_status status = std::filesystem::status(path, failed);
    if (std::filesystem::is_directory(status)) {
      error = "it is a directory, not a picture";
      return false;
    }
    if (std::filesystem::is_regular_file(status)) {
      const std::uintmax_t size = std::filesystem::file_size(path, failed);
      if (!failed && size > kMaxPictureBytes) {
        error = "it is " + std::to_string(size) + " bytes, more than the " +
                Mebibytes(kMaxPictureBytes) + " a picture may have";
        return false;
      }
      if (!failed) expected = size + 1;
    }
  }
  errno = 0;
  File file(fromInput ? stdin : std::fopen(path.c_str(), "rb"));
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

bool ReadPng(const std::vector<unsigned char>& bytes, GreyPicture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = std::string("not a readable PNG picture: ") + image.message;
    return false;
  }
  error = SizeRefusal(image.width, image.height);
  if (!error.empty()) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.assign(static_cast<std::size_t>(std::uint64_t{image.width} * image.height), 0);
  // Transparent parts are drawn on white, as a viewer shows them.
  png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, picture.pixels.data(), 0, nullptr)) {
    error = std::string("not a readable PNG picture (cut short or damaged): ") + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

enum class JpegStop { kLibraryError, kCutShort, kTooManyScans };

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back here, and so do the warnings that are taken as
// errors and the progress monitor's scan limit.
struct JpegError {
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  std::jmp_buf back;
  JpegStop stop = JpegStop::kLibraryError;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->back, 1);
}

// A picture whose data ends early would otherwise be filled out with grey,
// row after row of nothing, for as many rows as its header declares:
// minutes for a file of a few bytes. Other warnings (stray bytes between
// segments, as some cameras write) leave the picture readable.
void JpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  const int code = info->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    error->stop = JpegStop::kCutShort;
    std::longjmp(error->back, 1);
  }
}

void JpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMaxJpegScans) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    error->stop = JpegStop::kTooManyScans;
    std::longjmp(error->back, 1);
  }
}

// What libjpeg keeps of the whole picture at once: every coefficient block
// of every component, where the picture comes in several scans (progressive,
// or one component a scan); a few rows otherwise.
std::uint64_t JpegWholePictureBytes(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
  std::uint64_t bytes = 0;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    const auto roundUp = [](std::uint64_t value, std::uint64_t step) {
      return step == 0 ? value : (value + step - 1) / step * step;
    };
    bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
             roundUp(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
  }
  return bytes;
}

// One row of CMYK samples as grey. Photoshop, and the programs that follow
// it, write CMYK JPEGs inverted (0 is full ink) and mark them with an Adobe
// segment; others write the ink itself.
void CmykRowToGrey(const JSAMPLE* cmyk, unsigned width, bool inverted, unsigned char* grey) {
  for (unsigned x = 0; x < width; ++x, cmyk += 4) {
    unsigned light[4];
    for (int i = 0; i < 4; ++i) light[i] = inverted ? cmyk[i] : 255u - cmyk[i];
    const unsigned red = light[0] * light[3] / 255, green = light[1] * light[3] / 255,
                   blue = light[2] * light[3] / 255;
    grey[x] = static_cast<unsigned char>((299 * red + 587 * green + 114 * blue + 500) / 1000);
  }
}

// Only plain data and `picture`, `error` (declared by the caller) live
// across the setjmp: nothing with a destructor is skipped by the jump.
bool ReadJpeg(const std::vector<unsigned char>& bytes, GreyPicture& picture, std::string& error) {
  jpeg_decompress_struct info;
  JpegError jpegError;
  info.err = jpeg_std_error(&jpegError.manager);
  jpegError.manager.error_exit = JpegErrorExit;
  jpegError.manager.emit_message = JpegMessage;
  if (setjmp(jpegError.back)) {
    jpeg_destroy_decompress(&info);
    switch (jpegError.stop) {
      case JpegStop::kCutShort:
        error = "the JPEG picture is cut short: its data ends before the picture does";
        break;
      case JpegStop::kTooManyScans:
        error = "the JPEG picture comes in more than " + std::to_string(kMaxJpegScans) +
                " scans, more than this decoder reads";
        break;
      case JpegStop::kLibraryError:
        error = jpegError.manager.last_jpeg_message == JERR_NO_BACKING_STORE
                    ? "the JPEG picture needs more memory to decode than the " +
                          Mebibytes(kMaxJpegWorkingBytes) + " this decoder allows"
                    : std::string("not a readable JPEG picture: ") + jpegError.message;
        break;
    }
    picture.pixels = {};
    return false;
  }
  jpeg_create_decompress(&info);
  // Beyond this libjpeg would want a backing store, which this build has
  // not: it stops with JERR_NO_BACKING_STORE instead of allocating more.
  info.mem->max_memory_to_use = static_cast<long>(kMaxJpegWorkingBytes);
  jpegError.progress.progress_monitor = JpegProgress;
  info.progress = &jpegError.progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  error = SizeRefusal(info.image_width, info.image_height);
  if (error.empty() && JpegWholePictureBytes(info) > kMaxJpegWorkingBytes) {
    error = "the JPEG picture (progressive, or in several scans) needs " +
            Mebibytes(JpegWholePictureBytes(info)) + " to decode, more than the " +
            Mebibytes(kMaxJpegWorkingBytes) + " this decoder allows";
  }
  if (!error.empty()) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // libjpeg makes grey of YCbCr and RGB, not of CMYK and YCCK (scanners,
  // print work flows): those come out as CMYK and are made grey here.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.pixels.assign(static_cast<std::size_t>(std::uint64_t{picture.width} * picture.height), 0);
  JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                        JPOOL_IMAGE, info.output_width * 4, 1)
                            : nullptr;
  while (info.output_scanline < info.output_height) {
    unsigned char* grey = picture.pixels.data() + std::size_t{info.output_scanline} * picture.width;
    JSAMPROW row = cmyk ? cmykRow[0] : grey;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      // Only a source that suspends returns no row, and memory never does.
      jpeg_destroy_decompress(&info);
      error = "the JPEG picture is cut short: its data ends before the picture does";
      picture.pixels = {};
      return false;
    }
    if (cmyk) CmykRowToGrey(row, picture.width, info.saw_Adobe_marker, grey);
  }
  // Whatever follows the last row is not needed: it is not read.
  jpeg_destroy_decompress(&info);
  return true;
}

bool ReadPicture(const std::vector<unsigned char>& bytes, GreyPicture& picture,
                 std::string& error) {
  static constexpr unsigned char kJpegStart[] = {0xFF, 0xD8, 0xFF};
  if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0)
    return ReadPng(bytes, picture, error);
  if (bytes.size() >= 3 &&
      std::equal(std::begin(kJpegStart), std::end(kJpegStart), bytes.begin())) {
    return ReadJpeg(bytes, picture, error);
  }
  error = "neither a PNG nor a JPEG picture";
  return false;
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

bool CanReadPictures() { return true; }

PictureCodes ReadPictureCodes(const std::string& path) {
  PictureCodes codes;
  GreyPicture picture;
  {
    // The file's bytes are let go before zbar makes its copies.
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, bytes, codes.error) || !ReadPicture(bytes, picture, codes.error)) {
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
