// What the picture reader shares between its platform-free part (reading
// the file within its bounds, shrinking, the inverted retry:
// picture_codes.cpp) and each platform's picture decoder (libpng and
// libjpeg on Linux, the Windows Imaging Component on Windows).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace mc {

// A picture as zbar is shown it.
struct GreyPicture {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> pixels;  // one byte a pixel, row after row
};

// "64 MiB": a size in bytes as the messages give it, rounded up.
std::string Mebibytes(std::uint64_t bytes);

// Why a picture of the size its header declares is not decoded, or empty.
// Each decoder checks it before anything of that size is allocated.
std::string SizeRefusal(std::uint64_t width, std::uint64_t height);

// The platform's part. The file at `path` opened for reading bytes, or
// null with errno set (the path is UTF-8, as the command line gives it).
std::FILE* OpenPictureFile(const std::filesystem::path& path);
// Standard input, giving its bytes as they are (on Windows it starts in
// text mode, which would drop CRs before LFs and end at a Ctrl-Z byte).
std::FILE* PictureInput();
// The picture in `bytes` (a whole file) decoded to grey, told apart by its
// first bytes; or false, with why in `error`.
bool DecodeGreyPicture(const std::vector<unsigned char>& bytes, GreyPicture& picture,
                       std::string& error);

}  // namespace mc
