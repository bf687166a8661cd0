#include "app/cli/qr_pictures.h"

#include <ostream>
#include <string>

#include "app/cli/output_file.h"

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
      const bool bottom = row + 1 < image.Height && image.IsBlack(column, row + 1);
      picture += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
    }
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

std::string SvgPicture(const TModuleImage& image) {
  const std::string side = std::to_string(image.Width);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
      side + " " + side + "\" width=\"" + std::to_string(8 * image.Width) + "\" height=\"" +
      std::to_string(8 * image.Height) +
      "\" shape-rendering=\"crispEdges\">\n"
      "<rect width=\"" +
      side + "\" height=\"" + side +
      "\" fill=\"#ffffff\"/>\n"
      "<path fill=\"#000000\" d=\"";
  // One rectangle for each run of dark modules in a row.
  for (int row = 0; row < image.Height; ++row) {
    for (int column = 0; column < image.Width;) {
      if (!image.IsBlack(column, row)) {
        ++column;
        continue;
      }
      int end = column;
      while (end < image.Width && image.IsBlack(end, row)) ++end;
      svg += "M" + std::to_string(column) + "," + std::to_string(row) + "h" +
             std::to_string(end - column) + "v1h-" + std::to_string(end - column) + "z";
      column = end;
    }
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}

std::string WritePngPicture(const TModuleImage& image, const std::string& path,
                            int pixelsPerModule) {
  const int side = image.Width * pixelsPerModule;
  if (side == 0) return "no QR code to write";
  std::string png;
  if (std::string error = EncodeGreyPng(side, GreyPixels(image, pixelsPerModule), png);
      !error.empty()) {
    return path + ": " + error;
  }
  return WriteFileSafely(path, png);
}

std::string WriteSvgPicture(const TModuleImage& image, const std::string& path) {
  return WriteFileSafely(path, SvgPicture(image));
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
