#include "issuer/code_stream.h"

#include <algorithm>

#include "branding.h"
#include "issuer/decoded_code.h"
#include "machinecode/code_text.h"
#include "machinecode/decrypt.h"
#include "machinecode/encrypt.h"
#include "text/white_space.h"

namespace mc {

namespace {

constexpr std::size_t kNone = std::string::npos;
// head_ holds the longest identifier, its "#*" and the name's first byte.
constexpr std::size_t kHeadBytes = NameStart(kLongestIdentifier) + 1;
// Readings kept at once; more would only come from text made to confuse.
constexpr std::size_t kMostReadings = 16;

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Of two readings of the same text: fewer codes that are not whole, then
// more codes.
bool Better(int broken, std::size_t codes, int otherBroken, std::size_t otherCodes) {
  return broken != otherBroken ? broken < otherBroken : codes > otherCodes;
}

}  // namespace

CodeScan::CodeScan() : register_(MachineCodeKey), firstControl_(kNone), lastFault_(kNone) {}

void CodeScan::Add(std::string_view characters) {
  static const KeyStreamConstants constants = BuildKeyStream();
  for (const char c : characters) {
    const int value = MachineCodeCharacterValue(c);
    if (value < 0) {
      strayCharacter_ = true;
      return;
    }
    ++characters_;
    bits_ |= static_cast<std::uint32_t>(value) << (6 * groupCharacters_);
    if (++groupCharacters_ < 4) continue;
    for (int i = 0; i < 3; ++i) {
      const auto scrambled = static_cast<unsigned char>(bits_ >> (8 * i));
      AddText(static_cast<unsigned char>(scrambled ^ (register_ >> 8)));
      register_ = NextRegister(register_, scrambled, constants);
    }
    bits_ = 0;
    groupCharacters_ = 0;
  }
}

void CodeScan::AddText(unsigned char byte) {
  const std::size_t position = size_++;
  if (position < kHeadBytes) {
    head_.push_back(static_cast<char>(byte));
    if (IsControlByte(byte) && firstControl_ == kNone) firstControl_ = position;
  }
  if (position > 0 && SeparatorEndsWith(static_cast<char>(last_), static_cast<char>(byte)) &&
      position - 1 <= kLongestIdentifier) {
    separators_.push_back(position - 1);
  }
  if (!separators_.empty() && position >= NameStart(separators_.front()))
    AddNameByte(byte, position);
  last_ = byte;
}

void CodeScan::AddNameByte(unsigned char byte, std::size_t position) {
  if (lead_ >= 0) {
    const char pair[] = {static_cast<char>(lead_), static_cast<char>(byte)};
    lead_ = -1;
    const CharacterAt at = ReadCharacter(std::string_view(pair, 2));
    if (at.size == 2) {
      if (at.kind != CharacterKind::kCharacter) lastFault_ = position - 1;
      return;
    }
    // The lead byte has no character with this byte: it is the fault, and
    // this byte starts the next character.
    lastFault_ = position - 1;
  }
  const char single = static_cast<char>(byte);
  const CharacterAt at = ReadCharacter(std::string_view(&single, 1));
  if (at.kind == CharacterKind::kLeadOnly) {
    lead_ = byte;
  } else if (at.kind != CharacterKind::kCharacter) {
    lastFault_ = position;
  }
}

bool CodeScan::SplitFits(std::size_t separator) const {
  const bool identifierClean = firstControl_ == kNone || firstControl_ >= separator;
  const bool nameClean = lastFault_ == kNone || lastFault_ < NameStart(separator);
  return identifierClean && nameClean;
}

bool CodeScan::Plausible() const {
  if (strayCharacter_ || characters_ > kLongestCode) return false;
  if (size_ <= kLongestIdentifier + 1 && firstControl_ == kNone) return true;
  return std::any_of(separators_.begin(), separators_.end(),
                     [this](std::size_t separator) { return SplitFits(separator); });
}

bool CodeScan::Whole() const {
  if (groupCharacters_ == 1 || !Plausible()) return false;
  CodeScan ended = *this;
  if (groupCharacters_ > 1) {
    static const KeyStreamConstants constants = BuildKeyStream();
    const int byteCount = groupCharacters_ - 1;
    if (bits_ >> (8 * byteCount) != 0) return false;  // stray bits: no encoder wrote them
    for (int i = 0; i < byteCount; ++i) {
      const auto scrambled = static_cast<unsigned char>(bits_ >> (8 * i));
      ended.AddText(static_cast<unsigned char>(scrambled ^ (ended.register_ >> 8)));
      ended.register_ = NextRegister(ended.register_, scrambled, constants);
    }
  }
  if (ended.lead_ >= 0 || ended.last_ == ' ') return false;  // half a character; untrimmed
  return std::any_of(
      ended.separators_.begin(), ended.separators_.end(), [&](std::size_t separator) {
        const std::size_t nameSize = ended.size_ - NameStart(separator);
        return ended.SplitFits(separator) && nameSize >= kMinimumNameBytes &&
               nameSize <= kMaximumNameBytes && ended.head_[NameStart(separator)] != ' ';
      });
}

CodeStream::CodeStream(std::function<void(const FoundCode&)> found) : found_(std::move(found)) {}

void CodeStream::Add(std::string_view text) {
  for (const char c : text) AddByte(c);
}

void CodeStream::AddByte(char c) {
  const bool carriageReturn = c == '\r';
  const bool lineFeed = c == '\n';
  const bool endsLine = carriageReturn || (lineFeed && !afterCarriageReturn_);
  afterCarriageReturn_ = carriageReturn;
  if (endsLine || lineFeed || c == ' ' || c == '\t' || c == '\v' || c == '\f') {
    EndToken();
    // A blank line ends whatever code is pending.
    if (endsLine && ++lineEnds_ == 2) Settle();
    return;
  }
  lineEnds_ = 0;
  if (tokenTooLong_) return;
  if (token_.size() == kLongestCode) {
    // Refused at once, before it is held whole (it may never end, as
    // /dev/zero does not): what came before is handed on, then its start.
    tokenTooLong_ = true;
    Settle();
    Hand(std::string_view(token_).substr(0, 40), true);
    token_.clear();
    return;
  }
  token_.push_back(c);
}

void CodeStream::EndToken() {
  if (tokenTooLong_) {
    tokenTooLong_ = false;  // handed on when it grew too long
    return;
  }
  if (token_.empty()) return;
  // The no-break and the ideographic space, which chat programs put in, and
  // a byte order mark separate as a space does.
  std::string piece;
  const std::string_view token = token_;
  for (std::size_t i = 0; i < token.size();) {
    if (const std::size_t space = WideSpaceAt(token.substr(i)); space > 0) {
      if (!piece.empty()) AddToken(piece);
      piece.clear();
      i += space;
    } else {
      piece += token[i++];
    }
  }
  if (!piece.empty()) AddToken(piece);
  token_.clear();
}

void CodeStream::AddToken(std::string_view token) {
  const bool stray = std::any_of(token.begin(), token.end(),
                                 [](char c) { return MachineCodeCharacterValue(c) < 0; });
  if (stray || pending_.size() + token.size() > 2 * kLongestCode) {
    // No code holds such a character: the text is a (malformed) code of its
    // own, and what came before it ends before it.
    Settle();
    if (stray) {
      Hand(token);
      return;
    }
  }
  const std::size_t begin = pending_.size();
  pending_ += token;
  std::vector<Reading> next;
  for (Reading& reading : readings_) {
    // The white space between two codes, even where the one before is
    // not whole (cut short): the next may be whole all the same.
    Reading split{reading.ends, begin, CodeScan(), reading.Broken()};
    split.ends.push_back(begin);
    split.current.Add(token);
    if (split.current.Plausible()) next.push_back(std::move(split));
    reading.current.Add(token);
    if (reading.current.Plausible()) next.push_back(std::move(reading));
  }
  if (readings_.empty()) {
    Reading fresh{{}, begin, CodeScan()};
    fresh.current.Add(token);
    if (fresh.current.Plausible()) next.push_back(std::move(fresh));
  }
  if (next.empty()) {
    // No reading goes on through this text: what came before ends before
    // it, and it starts afresh, or is a code of its own that no copy of
    // the tool made.
    pending_.resize(begin);
    const bool startedAfresh = !readings_.empty();
    Settle();
    if (startedAfresh) {
      AddToken(token);
    } else {
      Hand(token);
    }
    return;
  }
  // Readings whose current code begins at the same place go on alike: the
  // one with fewer broken codes before it, then with more codes (the white
  // space between whole codes separates them), is kept.
  std::vector<Reading> kept;
  for (Reading& reading : next) {
    const auto same = std::find_if(kept.begin(), kept.end(),
                                   [&](const Reading& k) { return k.begin == reading.begin; });
    if (same == kept.end()) {
      if (kept.size() < kMostReadings) kept.push_back(std::move(reading));
    } else if (Better(reading.broken, reading.ends.size(), same->broken, same->ends.size())) {
      *same = std::move(reading);
    } else if (!Better(same->broken, same->ends.size(), reading.broken, reading.ends.size()) &&
               same->ends != reading.ends) {
      ambiguous_ = true;
    }
  }
  readings_ = std::move(kept);
  HandAgreed();
}

void CodeStream::HandAgreed() {
  while (!readings_.empty()) {
    const std::vector<std::size_t>& first = readings_.front().ends;
    if (first.empty()) return;
    const std::size_t end = first.front();
    for (const Reading& reading : readings_) {
      if (reading.ends.empty() || reading.ends.front() != end) return;
    }
    Hand(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end);
    for (Reading& reading : readings_) {
      reading.ends.erase(reading.ends.begin());
      for (std::size_t& e : reading.ends) e -= end;
      reading.begin -= end;
    }
  }
}

void CodeStream::Settle() {
  lineEnds_ = 0;
  if (pending_.empty()) {
    readings_.clear();
    return;
  }
  // The reading with the fewest codes that are not whole, then with the
  // most codes; the broken ones are handed on as they are (the decoder
  // says what is wrong with them).
  const Reading* best = nullptr;
  bool tie = false;
  auto better = [](const Reading& a, const Reading& b) {
    return Better(a.Broken(), a.ends.size(), b.Broken(), b.ends.size());
  };
  for (const Reading& reading : readings_) {
    if (best == nullptr || better(reading, *best)) {
      best = &reading;
      tie = false;
    } else if (!better(*best, reading) && best->ends != reading.ends) {
      tie = true;
    }
  }
  if (tie) ambiguous_ = true;
  std::vector<std::size_t> ends = best ? best->ends : std::vector<std::size_t>{};
  ends.push_back(pending_.size());
  readings_.clear();
  std::size_t begin = 0;
  const std::string pending = std::move(pending_);
  pending_.clear();
  for (const std::size_t end : ends) {
    Hand(std::string_view(pending).substr(begin, end - begin));
    begin = end;
  }
}

void CodeStream::Hand(std::string_view code, bool tooLong) {
  FoundCode found{std::string(code), tooLong, ambiguous_};
  ambiguous_ = false;
  found_(found);
}

void CodeStream::End() {
  EndToken();
  Settle();
}

}  // namespace mc
