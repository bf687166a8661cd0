// The reader of registration codes on any text: it never crashes or leaks,
// a refusal says why in a sentence, and a code it reads writes out as a
// text that reads back as the same code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "issuer/registration_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const mc::RegistrationReading reading = mc::ReadRegistrationText(text);
  if (!reading.code) {
    FUZZ_CHECK(!reading.error.empty());
    // A sentence, not the input echoed back.
    FUZZ_CHECK(reading.error.size() < 300);
    return 0;
  }
  FUZZ_CHECK(reading.error.empty());
  FUZZ_CHECK(mc::ContentProblem(reading.code->content).empty());
  const std::string written = mc::RegistrationText(*reading.code);
  const mc::RegistrationReading again = mc::ReadRegistrationText(written);
  FUZZ_CHECK(again.code && *again.code == *reading.code);
  return 0;
}
