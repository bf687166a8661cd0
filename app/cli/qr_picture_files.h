// A QR code's module image as a picture file, PNG or SVG, written at a path
// the user gives by the rules of output_file.h: the customer's command line
// writes the machine code's, the vendor's machinecode-issue the
// registration code's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/QRCodeWindow.h"

namespace mc {

// An SVG whose user unit is one module.
std::string SvgPicture(const TModuleImage& image);

// A black-and-white PNG, `pixelsPerModule` pixels a module, written by the
// rules of output_file.h. Empty on success, else what went wrong.
std::string WritePngPicture(const TModuleImage& image, const std::string& path,
                            int pixelsPerModule);

// The SVG picture as a file, by the same rules. Empty on success, else what
// went wrong.
std::string WriteSvgPicture(const TModuleImage& image, const std::string& path);

// The platform's part: a square 8-bit grey PNG, `side` bytes a row (libpng,
// WIC), made in memory, so that one writer of bytes puts every picture in
// place. Empty on success, else what went wrong.
std::string EncodeGreyPng(int side, const std::vector<std::uint8_t>& pixels, std::string& png);

}  // namespace mc
