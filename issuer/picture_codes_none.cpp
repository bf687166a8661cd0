// A build without libzbar (the Windows programs) reads no pictures.
#include "issuer/picture_codes.h"

namespace mc {

bool CanReadPictures() { return false; }

std::vector<std::string> ReadQrSymbols(const unsigned char*, unsigned, unsigned) { return {}; }

PictureCodes ReadPictureCodes(const std::string&) {
  return {{}, "this build of machinecode-decode reads no pictures (the Linux build does)"};
}

}  // namespace mc
