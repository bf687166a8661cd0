/*
 * Checks that DecodeMachineCode undoes ScrambleAndEncode under the same key, divides the text at a
 * separator, and throws MachineCodeFormatError when it can't.
 */
#include "issuer/decoded_code.h"

#include <gtest/gtest.h>

#include "branding.h"
#include "machinecode/decrypt.h"
#include "machinecode/encrypt.h"

namespace mc {
namespace {

TEST(DecodeMachineCode, SplitsAtTheFirstSeparator) {
  const std::string code = ScrambleAndEncode("ID 1#*a#*b", MachineCodeKey);
  // The text holds "#*" twice; the first one divides it, so the second stays in the name.
  const DecodedMachineCode decoded = DecodeMachineCode(code, MachineCodeKey);
  EXPECT_EQ(decoded.identifier, "ID 1");
  EXPECT_EQ(decoded.name, "a#*b");
}

TEST(DecodeMachineCode, RefusesACodeWithoutSeparatorOrOfAnotherKey) {
  EXPECT_THROW(DecodeMachineCode(ScrambleAndEncode("no separator", MachineCodeKey), MachineCodeKey),
               MachineCodeFormatError);
  EXPECT_THROW(DecodeMachineCode("hJ2Y!", MachineCodeKey), MachineCodeFormatError);
}

}  // namespace
}  // namespace mc
