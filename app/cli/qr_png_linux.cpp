// The QR pictures' Linux part: the PNG through libpng, the rename into place.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/cli/qr_pictures.h"

namespace mc {

namespace {

// libpng reports errors by longjmp: this function keeps no object with a
// destructor between setjmp and the calls that may jump.
bool WritePngRows(std::FILE* file, int side, std::vector<png_bytep>& rows, char* error,
                  std::size_t errorSize) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    std::snprintf(error, errorSize, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::snprintf(error, errorSize, "libpng could not write the picture");
    return false;
  }
  png_init_io(png, file);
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

std::string WriteGreyPng(const std::string& path, int side, const std::vector<std::uint8_t>& pixels) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(side));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(pixels.data() + y * static_cast<std::size_t>(side));
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  char error[128] = {};
  const bool written = WritePngRows(file, side, rows, error, sizeof error);
  const bool closed = std::fclose(file) == 0;
  if (!written) return error;
  if (!closed) return std::strerror(errno);
  return {};
}

std::string MoveIntoPlace(const std::string& written, const std::string& path) {
  if (std::rename(written.c_str(), path.c_str()) == 0) return {};
  return path + ": " + std::strerror(errno);
}

}  // namespace mc
