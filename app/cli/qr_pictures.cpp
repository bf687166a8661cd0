#include "app/cli/qr_pictures.h"

#include <string>

namespace mc {

std::string HalfBlockPicture(const qr::TQRCodeGenerator& generator) {
  // Explicit colours: the terminal's own may be light on dark, which a
  // camera would read as an inverted symbol.
  static constexpr const char* kBlackOnWhite = "\x1b[30;107m";
  static constexpr const char* kReset = "\x1b[0m";
  std::string picture;
  for (int row = 0; row < generator.RowCount(); row += 2) {
    picture += kBlackOnWhite;
    for (int column = 0; column < generator.ColumnCount(); ++column) {
      const bool top = generator.IsDark(row, column);
      const bool bottom = generator.IsDark(row + 1, column);  // light past the last row
      picture += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
    }
    picture += kReset;
    picture += '\n';
  }
  return picture;
}

std::string SvgPicture(const qr::TQRCodeGenerator& generator) {
  const std::string side = std::to_string(generator.ColumnCount());
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    side + " " + side + "\" width=\"" + std::to_string(8 * generator.ColumnCount()) +
                    "\" height=\"" + std::to_string(8 * generator.RowCount()) +
                    "\" shape-rendering=\"crispEdges\">\n"
                    "<rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#ffffff\"/>\n"
                    "<path fill=\"#000000\" d=\"";
  // One rectangle for each run of dark modules in a row.
  for (int row = 0; row < generator.RowCount(); ++row) {
    for (int column = 0; column < generator.ColumnCount();) {
      if (!generator.IsDark(row, column)) {
        ++column;
        continue;
      }
      int end = column;
      while (end < generator.ColumnCount() && generator.IsDark(row, end)) ++end;
      svg += "M" + std::to_string(column) + "," + std::to_string(row) + "h" +
             std::to_string(end - column) + "v1h-" + std::to_string(end - column) + "z";
      column = end;
    }
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}

}  // namespace mc
