/*
 * Runs a grey picture through a zbar scanner set to QR codes alone and copies out the bytes of the
 * symbols found.
 */
#include "qrcode/zbar/qr_symbols.h"

#include <zbar.h>

namespace mc {

std::vector<std::string> ReadQrSymbols(const unsigned char* pixels, unsigned width,
                                       unsigned height) {
  using namespace zbar;
  std::vector<std::string> texts;
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // ZBAR_NONE addresses all symbologies, so this has to precede the line that enables QR codes.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, width, height);
  // The null cleanup handler leaves the pixels with the caller; they must stay valid until the
  // scan is over.
  zbar_image_set_data(image, pixels, static_cast<unsigned long>(width) * height, nullptr);
  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
      // The explicit length keeps NUL bytes inside the text.
      texts.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return texts;
}

}  // namespace mc
