// One iconv descriptor, for the Linux conversions of this folder (the code
// page, the locale's character set).
#pragma once

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/codepage.h"

namespace mc::iconv_detail {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw ConverterUnavailable(std::string("iconv cannot convert ") + from + " to " + to + ": " +
                                 std::strerror(errno));
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts all of `input` into `output`, which it clears first. Returns
  // the number of input bytes consumed: the whole input, or the offset of
  // the first sequence that cannot be converted (the output then holds
  // everything before it).
  std::size_t Convert(std::string_view input, std::string& output) {
    output.clear();
    return Append(input, output);
  }

  // As Convert, appending to `output`; `lastError()` then tells EILSEQ (no
  // character of the source) from EINVAL (a character cut at the end).
  std::size_t Append(std::string_view input, std::string& output) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    lastError_ = 0;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char chunk[1024];
    for (;;) {
      char* out = chunk;
      std::size_t outLeft = sizeof chunk;
      const std::size_t rc = iconv(cd_, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
      output.append(chunk, static_cast<std::size_t>(out - chunk));
      if (rc != static_cast<std::size_t>(-1)) {
        if (inLeft == 0) return input.size();
        continue;
      }
      if (errno == E2BIG) continue;
      lastError_ = errno;
      return input.size() - inLeft;
    }
  }

  int lastError() const { return lastError_; }

 private:
  iconv_t cd_;
  int lastError_ = 0;
};

// The code point of the one UTF-8 character `sequence`, 0 if it is none.
inline char32_t DecodeOneUtf8(std::string_view sequence) {
  Iconv toUtf32("UTF-32LE", "UTF-8");
  std::string utf32;
  if (toUtf32.Convert(sequence, utf32) != sequence.size() || utf32.size() != 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(utf32.data());
  return static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                               static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace mc::iconv_detail
