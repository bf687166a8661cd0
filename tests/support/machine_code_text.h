// Texts shaped like machine codes: the characters of the 6-bit encoding.
#pragma once

#include <string>

namespace mc::test_support {

inline std::string MachineCodeOfLength(int length) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string code;
  for (int i = 0; i < length; ++i) code += kAlphabet[(i * 29 + length) % 64];
  return code;
}

}  // namespace mc::test_support
