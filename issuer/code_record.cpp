/*
 * Decodes single machine codes, words what is wrong with them, and pumps an input stream into the
 * splitter that finds them. ReadCode takes what a CodeStream hands to its callback, and NoteRecord
 * reports on the result. A record with an error has no separators, so its Identifier and Name must
 * not be asked for.
 */
#include "issuer/code_record.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "branding.h"
#include "issuer/decoded_code.h"
#include "issuer/identifier_forms.h"
#include "machinecode/decrypt.h"
#include "text/showable.h"

namespace mc {

CodeRecord ReadCode(const FoundCode& found) {
  CodeRecord record{found.code, "", "", {}, "", found.ambiguous};
  // Only the start of such a code was kept, so decoding it would say nothing about the whole.
  if (found.tooLong) {
    record.error = "more than " + std::to_string(kLongestCode) +
                   " characters without white space, longer than any machine code (only the "
                   "start is shown)";
    return record;
  }
  try {
    record.text = DecodeAndUnscramble(found.code, MachineCodeKey);
  } catch (const MachineCodeFormatError& e) {
    record.error = e.what();
    return record;
  }
  const std::vector<std::size_t> splits = SeparatorPlaces(record.text, kLongestIdentifier);
  if (splits.empty()) {
    record.error = kNoSeparator;
    return record;
  }
  const std::string_view text = record.text;
  auto fits = [&](std::size_t at) { return !ReadIdentifier(IdentifierBefore(text, at)).empty(); };
  auto healthy = [&](std::size_t at) { return NameDamage(NameAfter(text, at)).empty(); };
  // Each split whose identifier fits a form and whose name the tool could
  // have made; failing that, the first with such a name, then the first.
  for (const std::size_t at : splits) {
    if (fits(at) && healthy(at)) record.separators.push_back(at);
  }
  if (record.separators.empty()) {
    // With splits 5 and 9 and a sound name only after 9, this keeps 9 and the damage stays empty,
    // though the identifier fits no form. With neither sound it keeps 5 and its damage.
    const auto named = std::find_if(splits.begin(), splits.end(), healthy);
    record.separators = {named != splits.end() ? *named : splits.front()};
    record.damage = NameDamage(NameAfter(text, record.separators.front()));
  }
  return record;
}

void NoteRecord(const CodeRecord& record, std::string_view program, std::ostream& err) {
  // The code as received may hold anything: its control characters are
  // shown, not sent to the terminal.
  const std::string prefix =
      std::string(program) + ": " + EscapeControlCharacters(record.code) + ": ";
  if (!record.error.empty()) {
    err << prefix << record.error << "\n";
    return;
  }
  // Damage is set only beside a single fallback separator, so this note and the next never appear
  // together.
  if (!record.damage.empty()) {
    err << prefix << "no copy of the tool made this name (" << record.damage
        << "): the code was cut short or changed\n";
  }
  if (record.separators.size() > 1) {
    err << prefix << record.separators.size()
        << " places of \"#*\" end an identifier of a form this tool makes; each reading is shown\n";
  }
  if (record.textAmbiguous) {
    err << prefix << "the text around this code splits into whole codes in more than one way; "
        << "this is the reading with the most codes\n";
  }
}

std::string ReadCodes(std::istream& in, CodeStream& codes,
                      const std::function<bool(std::uint64_t bytesRead)>& stopped) {
  // Reading the buffer directly lets its exceptions reach the catch below instead of becoming a
  // stream state bit.
  std::streambuf& input = *in.rdbuf();
  char chunk[65536];
  std::uint64_t bytesRead = 0;
  // Asked only between reads, so a byte limit can be overrun by nearly a whole chunk.
  while (!stopped(bytesRead)) {
    std::streamsize got = 0;
    try {
      // Zero or -1 means nothing is known to be waiting: sbumpc then blocks for one byte, and it
      // alone decides the end.
      const std::streamsize waiting = input.in_avail();
      if (waiting > 0) {
        got = input.sgetn(chunk, std::min<std::streamsize>(waiting, sizeof chunk));
      } else {
        const auto c = input.sbumpc();
        if (c == std::streambuf::traits_type::eof()) break;
        chunk[0] = std::streambuf::traits_type::to_char_type(c);
        got = 1;
      }
    } catch (const std::runtime_error& e) {
      // Codes still pending are handed on before the failure is returned.
      codes.End();
      return e.what();
    }
    bytesRead += static_cast<std::uint64_t>(got);
    codes.Add(std::string_view(chunk, static_cast<std::size_t>(got)));
  }
  codes.End();
  return "";
}

}  // namespace mc
