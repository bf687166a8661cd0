// One machine code as the vendor's programs read it: decoded, split where
// its identifier may end, and what shows wrong with it. machinecode-decode
// prints it; machinecode-issue signs it only where nothing does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "issuer/code_stream.h"
#include "issuer/decoder_cli.h"
#include "machinecode/code_text.h"

namespace mc {

struct CodeRecord {
  std::string code;                     // as received
  std::string error;                    // why it is malformed, or empty
  std::string text;                     // the decoded text
  std::vector<std::size_t> separators;  // each "#*" offered as the identifier's end
  std::string damage;                   // why no copy of the tool made the name, or empty
  bool textAmbiguous = false;

  std::string_view Identifier(std::size_t i) const { return IdentifierBefore(text, separators[i]); }
  std::string_view Name(std::size_t i) const { return NameAfter(text, separators[i]); }
  int ExitCode() const {
    if (!error.empty()) return kDecoderMalformed;
    if (!damage.empty()) return kDecoderDamaged;
    if (separators.size() > 1 || textAmbiguous) return kDecoderAmbiguous;
    return kDecoderSuccess;
  }
};

// The record of a code the reader found: each split whose identifier fits
// a form and whose name the tool could have made, else the best split
// with the damage it shows.
CodeRecord ReadCode(const FoundCode& found);

// What `record` says on `err`, each line headed "program: code: ": why it
// failed, what is damaged, where another reading fits too. Nothing for a
// code that shows nothing wrong.
void NoteRecord(const CodeRecord& record, std::string_view program, std::ostream& err);

// Reads `in` to its end into `codes`, handing on what has arrived as it
// arrives, until `stopped`, asked with the count of bytes read so far, says
// so. Returns why the input could not be read, or empty.
std::string ReadCodes(std::istream& in, CodeStream& codes,
                      const std::function<bool(std::uint64_t bytesRead)>& stopped);

}  // namespace mc
