// The QR codes in a picture: a photograph or a screenshot of the QR code
// window, as a customer sends it instead of the text.
#pragma once

#include <string>
#include <vector>

namespace mc {

struct PictureCodes {
  std::vector<std::string> texts;  // each QR symbol's bytes, as zbar reads them
  std::string error;               // why the picture could not be read, or empty
};

// Whether this build reads pictures at all (it needs libzbar).
bool CanReadPictures();

// The QR symbols in the PNG or JPEG file at `path`, told apart by the
// file's first bytes, not its name.
PictureCodes ReadPictureCodes(const std::string& path);

// The QR symbols in a grey picture, one byte a pixel, row after row.
std::vector<std::string> ReadQrSymbols(const unsigned char* pixels, unsigned width, unsigned height);

}  // namespace mc
