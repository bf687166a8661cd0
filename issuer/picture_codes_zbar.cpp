// Pictures through libpng and libjpeg, read as grey, and QR symbols found
// in them by libzbar, in binary mode so that their bytes come back as they
// were encoded.
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zbar.h>

#include "issuer/picture_codes.h"

namespace mc {

namespace {

struct GreyPicture {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> pixels;  // one byte a pixel, row after row
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadPng(const std::string& path, GreyPicture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = std::string("not a readable PNG picture: ") + image.message;
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  // Transparent parts are drawn on white, as a viewer shows them.
  png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, picture.pixels.data(), 0, nullptr)) {
    error = std::string("not a readable PNG picture: ") + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back here.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->back, 1);
}

bool ReadJpeg(std::FILE* file, GreyPicture& picture, std::string& error) {
  jpeg_decompress_struct info;
  JpegError jpegError;
  info.err = jpeg_std_error(&jpegError.manager);
  jpegError.manager.error_exit = JpegErrorExit;
  jpegError.manager.output_message = [](j_common_ptr) {};  // warnings stay silent
  if (setjmp(jpegError.back)) {
    jpeg_destroy_decompress(&info);
    error = std::string("not a readable JPEG picture: ") + jpegError.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.pixels.data() + static_cast<std::size_t>(info.output_scanline) * picture.width;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool CanReadPictures() { return true; }

std::vector<std::string> ReadQrSymbols(const unsigned char* pixels, unsigned width, unsigned height) {
  using namespace zbar;
  std::vector<std::string> texts;
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, width, height);
  zbar_image_set_data(image, pixels, static_cast<unsigned long>(width) * height, nullptr);
  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
      texts.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return texts;
}

PictureCodes ReadPictureCodes(const std::string& path) {
  PictureCodes codes;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    codes.error = std::string("cannot open it: ") + std::strerror(errno);
    return codes;
  }
  unsigned char head[8] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  std::rewind(file.get());
  GreyPicture picture;
  bool read = false;
  if (got >= 8 && png_sig_cmp(head, 0, 8) == 0) {
    read = ReadPng(path, picture, codes.error);
  } else if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    read = ReadJpeg(file.get(), picture, codes.error);
  } else {
    codes.error = "neither a PNG nor a JPEG picture";
  }
  if (read) {
    codes.texts = ReadQrSymbols(picture.pixels.data(), picture.width, picture.height);
    if (codes.texts.empty()) codes.error = "no QR code found in it";
  }
  return codes;
}

}  // namespace mc
