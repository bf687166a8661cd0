// Machine codes found in text as it arrives: by e-mail (lines folded at
// any width), by chat (two codes on one line), pasted with the wrong line
// ends. The format has no checksum, so where white space stands between
// two texts, the reader tries both: the white space inside one code (a
// folded line) and the white space between two. A reading survives while
// every part of it decodes to what the customer's tool could have made so
// far (an identifier without control bytes, then "#*", then a name of code
// page 936 characters); where both survive and each part is a whole code,
// the white space separates two codes.
//
// Codes are handed on as soon as the text after them shows where they end:
// the next line, a blank line, the end of the input. Memory is bounded by
// the longest code the reader takes (kLongestCode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mc {

// A code as the reader found it.
struct FoundCode {
  std::string code;      // its characters, white space removed
  bool tooLong = false;  // a text without white space longer than kLongestCode: `code`
                         // holds its start only
  // The text around it splits into whole codes in more than one way; this
  // is the reading with the most codes.
  bool ambiguous = false;
};

// The state of one code's decoding as its characters come in: the 6-bit
// groups, the scrambler's register and what the text shows so far.
class CodeScan {
 public:
  CodeScan();

  void Add(std::string_view characters);
  // Whether the customer's tool could have written a code that starts so.
  bool Plausible() const;
  // Whether the characters so far are a whole code it could have written.
  bool Whole() const;

 private:
  void AddText(unsigned char byte);
  void AddNameByte(unsigned char byte, std::size_t position);
  bool SplitFits(std::size_t separator) const;

  std::uint16_t register_;
  std::uint32_t bits_ = 0;
  int groupCharacters_ = 0;
  std::size_t characters_ = 0;
  bool strayCharacter_ = false;

  std::size_t size_ = 0;                 // text bytes so far
  std::string head_;                     // the first bytes, where an identifier and its "#*" lie
  std::vector<std::size_t> separators_;  // where a "#*" starts, within reach of an identifier
  std::size_t firstControl_;             // the first control byte in head_, or npos
  // The name after the first "#*": the last byte that is no character or a
  // control, and a lead byte waiting for its trail byte.
  std::size_t lastFault_;
  int lead_ = -1;
  unsigned char last_ = 0;
};

class CodeStream {
 public:
  explicit CodeStream(std::function<void(const FoundCode&)> found);

  // Any piece of the text.
  void Add(std::string_view text);
  // The end of the text: what is pending is handed on.
  void End();

 private:
  struct Reading {
    std::vector<std::size_t> ends;  // where each complete code ends in pending_
    std::size_t begin;              // where the current one begins
    CodeScan current;
    int broken = 0;  // complete codes that are not whole
    // Codes this reading holds that no copy of the tool wrote whole.
    int Broken() const { return broken + (current.Whole() ? 0 : 1); }
  };

  void AddByte(char c);
  void EndToken();
  void AddToken(std::string_view token);
  void Settle();
  void HandAgreed();
  void Hand(std::string_view code, bool tooLong = false);

  std::function<void(const FoundCode&)> found_;
  std::string token_;
  bool tokenTooLong_ = false;
  int lineEnds_ = 0;
  bool afterCarriageReturn_ = false;
  std::string pending_;  // the characters of the codes not yet handed on
  std::vector<Reading> readings_;
  bool ambiguous_ = false;
};

}  // namespace mc
