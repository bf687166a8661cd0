/*
 * Draws a code's module image as text and passes the same image on to the picture files.
 * ShowQrCode makes the image once, so that the terminal and the files show the same symbol, and
 * returns before any output when there is none. TerminalPicture picks the half-block or the
 * full-block drawing; both return the whole picture as a string.
 */
#include "app/cli/qr_pictures.h"

#include <ostream>
#include <string>

#include "app/cli/qr_picture_files.h"

namespace mc {

namespace {

// Explicit colours: the terminal's own may be light on dark, which a
// camera would read as an inverted symbol.
constexpr const char* kBlackOnWhite = "\x1b[30;107m";
constexpr const char* kReset = "\x1b[0m";

}  // namespace

std::string HalfBlockPicture(const TModuleImage& image, bool colours) {
  std::string picture;
  for (int row = 0; row < image.Height; row += 2) {
    if (colours) picture += kBlackOnWhite;
    for (int column = 0; column < image.Width; ++column) {
      const bool top = image.IsBlack(column, row);
      // With an odd Height the last line has no lower row: of 29 rows, the 15th line draws row 28
      // and leaves its lower half light.
      const bool bottom = row + 1 < image.Height && image.IsBlack(column, row + 1);
      picture += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
    }
    // Reset before the newline, so that the background colour does not run on past the picture's
    // right edge.
    if (colours) picture += kReset;
    picture += '\n';
  }
  return picture;
}

std::string FullBlockPicture(const TModuleImage& image, bool colours) {
  std::string picture;
  for (int row = 0; row < image.Height; ++row) {
    if (colours) picture += kBlackOnWhite;
    for (int column = 0; column < image.Width; ++column) {
      // Two characters a module, since a terminal cell is about twice as high as it is wide.
      picture += image.IsBlack(column, row) ? "██" : "  ";
    }
    if (colours) picture += kReset;
    picture += '\n';
  }
  return picture;
}

std::string TerminalPicture(const TModuleImage& image, QrTerminal terminal) {
  return terminal.halfBlocks ? HalfBlockPicture(image, terminal.colours)
                             : FullBlockPicture(image, terminal.colours);
}

QrCodeShown ShowQrCode(std::string_view code, const QrCodeRequest& request, std::ostream& err) {
  constexpr int kPngPixelsPerModule = 8;
  QrCodeShown shown;
  const TModuleImage image = MachineCodeModuleImage(std::string(code));
  if (!image.HasSymbol()) {
    shown.tooLong = true;
    return shown;
  }
  if (request.onTerminal) err << TerminalPicture(image, request.terminal);
  if (!request.pngPath.empty()) {
    shown.pictures.push_back(
        {request.pngPath, WritePngPicture(image, request.pngPath, kPngPixelsPerModule)});
  }
  if (!request.svgPath.empty()) {
    shown.pictures.push_back({request.svgPath, WriteSvgPicture(image, request.svgPath)});
  }
  return shown;
}

}  // namespace mc
