// The machine code's QR code as pictures for the command line: Unicode half
// blocks for the terminal, a PNG file, an SVG file. Each draws the whole
// module image, quiet zone included, dark on light.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/QRCodeWindow.h"

namespace mc {

// Two image rows per line: "▀", "▄", "█" or a space; with `colours`, black
// on bright white through colour escapes, which only a terminal takes.
std::string HalfBlockPicture(const TModuleImage& image, bool colours);

// An SVG whose user unit is one module.
std::string SvgPicture(const TModuleImage& image);

// A black-and-white PNG, `pixelsPerModule` pixels a module. Empty on
// success, else what went wrong.
std::string WritePngPicture(const TModuleImage& image, const std::string& path,
                            int pixelsPerModule);

// The SVG picture as a file. Empty on success, else what went wrong.
std::string WriteSvgPicture(const TModuleImage& image, const std::string& path);

// Both files are written under a name of their own beside `path` and then
// renamed to it, so that a failed write leaves no half picture behind.

// The platform's part. A square 8-bit grey PNG, `side` bytes a row (libpng,
// WIC), and the rename that puts a written file in place of `path`. Empty
// on success, else what went wrong.
std::string WriteGreyPng(const std::string& path, int side, const std::vector<std::uint8_t>& pixels);
std::string MoveIntoPlace(const std::string& written, const std::string& path);

}  // namespace mc
