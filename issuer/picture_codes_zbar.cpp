// Pictures through libpng and libjpeg, decoded to grey from the file's
// bytes in memory (picture_codes.cpp reads them and has zbar look).
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "issuer/grey_picture.h"
#include "issuer/picture_codes.h"
#include "issuer/picture_header.h"

namespace mc {

namespace {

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

enum class JpegStop { kLibraryError, kCutShort };

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back here, and so do the warnings that are taken as
// errors.
struct JpegError {
  jpeg_error_mgr manager;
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
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  error = SizeRefusal(info.image_width, info.image_height);
  if (error.empty()) error = JpegRefusal(bytes);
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

}  // namespace

std::FILE* OpenPictureFile(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "rb");
}

std::FILE* PictureInput() { return stdin; }

bool DecodeGreyPicture(const std::vector<unsigned char>& bytes, GreyPicture& picture,
                       std::string& error) {
  switch (KindOfPicture(bytes)) {
    case PictureKind::kPng:
      return ReadPng(bytes, picture, error);
    case PictureKind::kJpeg:
      return ReadJpeg(bytes, picture, error);
    case PictureKind::kBmp:
    case PictureKind::kNone:
      break;
  }
  error = "neither a PNG nor a JPEG picture";
  return false;
}

bool CanReadPictures() { return true; }

}  // namespace mc
