// QR symbols read back through libzbar: the vendor's decoder reads its
// customers' pictures with it, and the tests check our own symbols against
// it. The customer's programs never link it.
#pragma once

#include <string>
#include <vector>

namespace mc {

// Each QR symbol's bytes in a grey picture, one byte a pixel, row after
// row, in binary mode so that the bytes come back as they were encoded
// (zbar would otherwise guess a character set and convert them).
std::vector<std::string> ReadQrSymbols(const unsigned char* pixels, unsigned width,
                                       unsigned height);

}  // namespace mc
