// The core-only build (32-bit Linux) has no zbar and reads no pictures.
#include "issuer/picture_codes.h"

namespace mc {

bool CanReadPictures() { return false; }

std::vector<std::string> ReadQrSymbols(const unsigned char*, unsigned, unsigned) { return {}; }

PictureCodes ReadPictureCodes(const std::string&) {
  return {{}, "this build of machinecode-decode reads no pictures (the full Linux and Windows builds do)"};
}

}  // namespace mc
