/*
 * Checks the terminal, SVG and PNG pictures of a machine code's QR symbol. The first two are
 * parsed back into a grid of dark modules and compared with the grid that the generator gives for
 * the same text, so a misplaced, missing or extra module fails the test. For PNG only the error
 * text is checked.
 */
#include "app/cli/qr_pictures.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "qrcode/QRCodeGenerator.h"

namespace mc {
namespace {

using Grid = std::vector<std::vector<bool>>;  // [row][column]

// The symbol's grid as the generator gives it, quiet zone included.
Grid GridOf(const std::u16string& text) {
  qr::TQRCodeGenerator generator;
  generator.SetText(text);
  Grid grid(generator.RowCount(), std::vector<bool>(generator.ColumnCount()));
  for (int r = 0; r < generator.RowCount(); ++r) {
    for (int c = 0; c < generator.ColumnCount(); ++c) grid[r][c] = generator.IsDark(r, c);
  }
  return grid;
}

TEST(HalfBlockPicture, TwoRowsALineReadBackToTheGrid) {
  const std::string picture =
      HalfBlockPicture(MachineCodeModuleImage("C4e6RBdOotDD6tp2z+twEQWZmgP"), true);
  Grid read;
  std::size_t at = 0;
  while (at < picture.size()) {
    const std::size_t end = picture.find('\n', at);
    std::string line = picture.substr(at, end - at);
    // Relies on a newline after each line, the last included.
    at = end + 1;
    ASSERT_EQ(line.rfind("\x1b[30;107m", 0),
              0u);  // black on white, whatever the terminal's colours
    // Drops the 9 bytes of the colour prefix and the 4 that end the line.
    line = line.substr(9, line.size() - 9 - 4);
    std::vector<bool> top, bottom;
    for (std::size_t i = 0; i < line.size();) {
      // The block characters start with 0xE2 and take three bytes in UTF-8; any other cell is one
      // byte.
      const bool isBlock = static_cast<unsigned char>(line[i]) == 0xE2;
      const std::string cell = line.substr(i, isBlock ? 3 : 1);
      i += cell.size();
      top.push_back(cell == "█" || cell == "▀");
      bottom.push_back(cell == "█" || cell == "▄");
    }
    read.push_back(top);
    read.push_back(bottom);
  }
  Grid expected = GridOf(u"C4e6RBdOotDD6tp2z+twEQWZmgP");
  ASSERT_EQ(expected.size() % 2, 1u);  // an odd side: the last line's lower half is light
  // A grid of 29 rows, say, takes 15 lines, which read back as 30 rows.
  expected.push_back(std::vector<bool>(expected[0].size(), false));
  EXPECT_EQ(read, expected);
}

TEST(SvgPicture, ItsRectanglesCoverExactlyTheDarkModules) {
  const std::string svg = SvgPicture(MachineCodeModuleImage("HELLO SVG 123"));
  EXPECT_NE(svg.find("viewBox=\"0 0 29 29\""), std::string::npos);
  Grid read(29, std::vector<bool>(29, false));
  // M3,4h5v1h-5z, for example, darkens columns 3 to 7 of row 4; the way back must equal the way
  // out.
  const std::regex run("M(\\d+),(\\d+)h(\\d+)v1h-(\\d+)z");
  for (std::sregex_iterator it(svg.begin(), svg.end(), run), end; it != end; ++it) {
    const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), width = std::stoi((*it)[3]);
    EXPECT_EQ(width, std::stoi((*it)[4]));
    for (int i = 0; i < width; ++i) read[y][x + i] = true;
  }
  EXPECT_EQ(read, GridOf(u"HELLO SVG 123"));
}

TEST(WritePngPicture, ReportsWhatWentWrong) {
  EXPECT_NE(WritePngPicture(MachineCodeModuleImage("X"), "/nonexistent-dir/x.png", 4)
                .find("/nonexistent-dir/x.png"),
            std::string::npos);
  EXPECT_FALSE(WritePngPicture(TModuleImage(), "/tmp/unused.png", 4).empty());
}

}  // namespace
}  // namespace mc
