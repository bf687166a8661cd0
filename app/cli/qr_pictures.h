// The machine code's QR code as pictures for the command line: Unicode half
// blocks for the terminal, a PNG file, an SVG file. Each draws the
// generator's whole grid, quiet zone included, dark on light.
#pragma once

#include <string>

#include "qrcode/QRCodeGenerator.h"

namespace mc {

// Two grid rows per line: "▀", "▄", "█" or a space, black on bright white.
std::string HalfBlockPicture(const qr::TQRCodeGenerator& generator);

// An SVG whose user unit is one module.
std::string SvgPicture(const qr::TQRCodeGenerator& generator);

// A black-and-white PNG, `pixelsPerModule` pixels a module. Empty on
// success, else what went wrong.
std::string WritePngPicture(const qr::TQRCodeGenerator& generator, const std::string& path,
                            int pixelsPerModule);

}  // namespace mc
