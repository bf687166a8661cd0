/*
 * Turns a module image into picture bytes and hands them to WriteFileSafely once the whole picture
 * is in memory. The SVG is built here as text; the PNG takes its pixels from GreyPixels and its
 * encoding from EncodeGreyPng. Errors travel back as strings, an empty one meaning success.
 */
#include "app/cli/qr_picture_files.h"

#include <string>

#include "app/cli/output_file.h"

namespace mc {

std::string SvgPicture(const TModuleImage& image) {
  // The image has to be square: the viewBox and the white background use Width for both sides.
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
      // Dark modules 4 to 10 of row 2 give M4,2h7v1h-7z: right 7, down 1, back 7, closed.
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
    // EncodeGreyPng is not given the path, so its message gets it here.
    return path + ": " + error;
  }
  return WriteFileSafely(path, png);
}

std::string WriteSvgPicture(const TModuleImage& image, const std::string& path) {
  return WriteFileSafely(path, SvgPicture(image));
}

}  // namespace mc
