// A build without zbar reads no pictures: the core-only build (32-bit
// Linux), and scripts/run's build of the command line, which leaves libzbar
// and libjpeg out so that it installs neither.
#include "issuer/picture_codes.h"

namespace mc {

namespace {
#ifdef MACHINECODE_PICTURE_READING_LEFT_OUT
constexpr char kNoPictures[] =
    "this build was made without picture support (scripts/run builds the command line alone); "
    "for --image, install libzbar-dev and libjpeg62-turbo-dev (scripts/bootstrap release) and "
    "build the release preset: cmake --preset release && cmake --build --preset release";
#else
constexpr char kNoPictures[] =
    "this build of machinecode-decode reads no pictures (the full Linux and Windows builds do)";
#endif
}  // namespace

bool CanReadPictures() { return false; }

PictureCodes ReadPictureCodes(const std::string&) { return {{}, kNoPictures}; }

}  // namespace mc
