#include "app/cli/qr_pictures.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mc {

std::string HalfBlockPicture(const qr::TQRCodeGenerator& generator) {
  // Explicit colours: the terminal's own may be light on dark, which a
  // camera would read as an inverted symbol.
  static constexpr const char* kBlackOnWhite = "\x1b[30;107m";
  static constexpr const char* kReset = "\x1b[0m";
  std::string picture;
  for (int row = 0; row < generator.RowCount(); row += 2) {
    picture += kBlackOnWhite;
    for (int column = 0; column < generator.ColumnCount(); ++column) {
      const bool top = generator.IsDark(row, column);
      const bool bottom = generator.IsDark(row + 1, column);  // light past the last row
      picture += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
    }
    picture += kReset;
    picture += '\n';
  }
  return picture;
}

std::string SvgPicture(const qr::TQRCodeGenerator& generator) {
  const std::string side = std::to_string(generator.ColumnCount());
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    side + " " + side + "\" width=\"" + std::to_string(8 * generator.ColumnCount()) +
                    "\" height=\"" + std::to_string(8 * generator.RowCount()) +
                    "\" shape-rendering=\"crispEdges\">\n"
                    "<rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#ffffff\"/>\n"
                    "<path fill=\"#000000\" d=\"";
  // One rectangle for each run of dark modules in a row.
  for (int row = 0; row < generator.RowCount(); ++row) {
    for (int column = 0; column < generator.ColumnCount();) {
      if (!generator.IsDark(row, column)) {
        ++column;
        continue;
      }
      int end = column;
      while (end < generator.ColumnCount() && generator.IsDark(row, end)) ++end;
      svg += "M" + std::to_string(column) + "," + std::to_string(row) + "h" +
             std::to_string(end - column) + "v1h-" + std::to_string(end - column) + "z";
      column = end;
    }
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}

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
  png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string WritePngPicture(const qr::TQRCodeGenerator& generator, const std::string& path,
                            int pixelsPerModule) {
  const int side = generator.ColumnCount() * pixelsPerModule;
  if (side == 0) return "no QR code to write";
  // One bit a pixel, most significant first; 1 is white in a grey PNG.
  const std::size_t rowBytes = (static_cast<std::size_t>(side) + 7) / 8;
  std::vector<png_byte> image(rowBytes * static_cast<std::size_t>(side), 0);
  std::vector<png_bytep> rows(static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y) {
    png_bytep row = image.data() + rowBytes * static_cast<std::size_t>(y);
    rows[static_cast<std::size_t>(y)] = row;
    for (int x = 0; x < side; ++x) {
      if (!generator.IsDark(y / pixelsPerModule, x / pixelsPerModule)) {
        row[x / 8] = static_cast<png_byte>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path + ": " + std::strerror(errno);
  char error[128] = {};
  const bool written = WritePngRows(file, side, rows, error, sizeof error);
  const bool closed = std::fclose(file) == 0;
  if (!written) return path + ": " + error;
  if (!closed) return path + ": " + std::strerror(errno);
  return {};
}

}  // namespace mc
