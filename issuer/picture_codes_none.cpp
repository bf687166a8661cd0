// A build without libzbar (the Windows programs) reads no pictures.
#include "issuer/picture_codes.h"

namespace mc {

bool CanReadPictures() { return false; }

PictureCodes ReadPictureCodes(const std::string&) {
  return {{}, "this build of machinecode-decode reads no pictures (the Linux build does)"};
}

}  // namespace mc
