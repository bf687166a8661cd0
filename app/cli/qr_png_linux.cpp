// The QR pictures' Linux part: the PNG through libpng, into memory.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/qr_picture_files.h"

namespace mc {

namespace {

struct PngBytes {
  std::string bytes;
  bool outOfMemory = false;
};

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngBytes*>(png_get_io_ptr(png));
  try {
    sink->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    sink->outOfMemory = true;
  }
  // Outside the handler: png_error jumps, which no exception may cross.
  if (sink->outOfMemory) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// libpng reports errors by longjmp: this function keeps no object with a
// destructor between setjmp and the calls that may jump.
bool WritePngRows(PngBytes& sink, int side, std::vector<png_bytep>& rows, char* error,
                  std::size_t errorSize) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    std::snprintf(error, errorSize, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::snprintf(
        error, errorSize,
        sink.outOfMemory ? "out of memory for the PNG" : "libpng could not make the picture");
    return false;
  }
  png_set_write_fn(png, &sink, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodeGreyPng(int side, const std::vector<std::uint8_t>& pixels, std::string& png) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(side));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(pixels.data() + y * static_cast<std::size_t>(side));
  }
  PngBytes sink;
  char error[128] = {};
  if (!WritePngRows(sink, side, rows, error, sizeof error)) return error;
  png = std::move(sink.bytes);
  return {};
}

}  // namespace mc
