// The machine code's QR code as pictures for the command line: Unicode half
// blocks for the terminal, a PNG file, an SVG file. Each draws the whole
// module image, quiet zone included, dark on light.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/QRCodeWindow.h"
#include "app/cli/qr_picture_files.h"

namespace mc {

// Two image rows per line: "▀", "▄", "█" or a space; with `colours`, black
// on bright white through colour escapes, which only a terminal takes.
std::string HalfBlockPicture(const TModuleImage& image, bool colours);
// One image row a line, "██" or two spaces a module: for a character set
// without "▀" (GBK has "▄" and "█" only).
std::string FullBlockPicture(const TModuleImage& image, bool colours);

// What the terminal that --qr draws on takes.
struct QrTerminal {
  bool colours = false;    // colour escapes
  bool halfBlocks = true;  // "▀", "▄" and "█"; else "█" alone
};

// The picture that such a terminal shows.
std::string TerminalPicture(const TModuleImage& image, QrTerminal terminal);

// Where the command line shows a machine code's QR code, as the QR button
// of its result panel: on standard error (--qr) and in picture files
// (--qr-png, --qr-svg; empty paths for none).
struct QrCodeRequest {
  bool onTerminal = false;
  QrTerminal terminal;
  std::string pngPath;
  std::string svgPath;

  bool Wanted() const { return onTerminal || !pngPath.empty() || !svgPath.empty(); }
};

// A picture file: its path, and why it could not be written (empty if it
// was).
struct PictureResult {
  std::string path;
  std::string error;
};

// What became of a QR code shown so: no symbol for a code too long for
// any, or each picture file, each tried whatever became of the other.
struct QrCodeShown {
  bool tooLong = false;
  std::vector<PictureResult> pictures;
};

// Draws `code`'s QR code on `err` and writes its picture files, as
// `request` asks.
QrCodeShown ShowQrCode(std::string_view code, const QrCodeRequest& request, std::ostream& err);

}  // namespace mc
