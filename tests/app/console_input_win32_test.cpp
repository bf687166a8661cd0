#include "app/cli/console_input_win32.h"

#include <gtest/gtest.h>

#include <istream>
#include <string>
#include <vector>

namespace mc::win32 {
namespace {

// A console that hands out its typed text in the given reads.
ConsoleInputBuffer::Reader Console(std::vector<std::wstring> reads) {
  return
      [reads, next = std::size_t{0}](wchar_t* units, std::size_t capacity) mutable -> std::size_t {
        if (next == reads.size()) return 0;
        const std::wstring& read = reads[next++];
        const std::size_t count = std::min(capacity, read.size());
        read.copy(units, count);
        return count;
      };
}

std::vector<std::string> Lines(std::vector<std::wstring> reads) {
  ConsoleInputBuffer buffer(Console(std::move(reads)));
  std::istream in(&buffer);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ConsoleInput, TypedChineseArrivesAsUtf8LineByLine) {
  EXPECT_EQ(Lines({L"y\r\n", L"\u5F20\u4E09\u79D1\u6280\r\n"}),
            (std::vector<std::string>{"y\r", "张三科技\r"}));
}

TEST(ConsoleInput, ACharacterSplitAcrossTwoReadsStaysWhole) {
  // U+20BB7 𠮷 is a surrogate pair; the console may end a read between its halves.
  EXPECT_EQ(Lines({L"a\xD842",
                   L"\xDFB7"
                   L"b\r\n"}),
            (std::vector<std::string>{"a\xF0\xA0\xAE\xB7"
                                      "b\r"}));
}

TEST(ConsoleInput, CtrlZOrTheEndOfInputEndsIt) {
  EXPECT_EQ(Lines({L"abc\r\n", L"\x1A\r\n", L"never read\r\n"}),
            (std::vector<std::string>{"abc\r"}));
  EXPECT_TRUE(Lines({}).empty());
}

}  // namespace
}  // namespace mc::win32
