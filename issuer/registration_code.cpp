#include "issuer/registration_code.h"

#include <stdexcept>

#include "text/base32.h"
#include "text/characters.h"
#include "text/hex.h"
#include "text/white_space.h"

namespace mc {

namespace {

constexpr std::uint8_t kSecondaryFlag = 0x01;
constexpr std::uint8_t kExpiryFlag = 0x02;
constexpr std::size_t kMaxIdentifierLength = 255;
constexpr char kGroupSeparator = '-';

// The fewest bytes a code takes: a 1-byte identifier, no expiry, no
// features.
constexpr std::size_t kShortestBytes = 1 + 1 + 1 + 1 + kNameHashBytes + 2 + 1 + kSignatureBytes + kCheckBytes;
constexpr std::size_t kLongestBytes =
    1 + 1 + 1 + kMaxIdentifierLength + kNameHashBytes + 2 + 2 + 1 + kMaxFeaturesLength + kSignatureBytes + kCheckBytes;
constexpr std::size_t kLongestSymbols = (kLongestBytes * 8 + 4) / 5;

void PutDay(std::string& bytes, std::uint16_t day) {
  bytes += static_cast<char>(day >> 8);
  bytes += static_cast<char>(day & 0xFF);
}

std::string FieldBytes(const RegistrationContent& content) {
  if (const std::string problem = ContentProblem(content); !problem.empty()) {
    throw std::invalid_argument("a registration code cannot hold this content: " + problem);
  }
  std::string bytes;
  bytes += static_cast<char>(kRegistrationFormatVersion);
  bytes += static_cast<char>((content.secondary ? kSecondaryFlag : 0) | (content.expiresDay ? kExpiryFlag : 0));
  bytes += static_cast<char>(content.identifier.size());
  bytes += content.identifier;
  bytes.append(reinterpret_cast<const char*>(content.nameHash.data()), content.nameHash.size());
  PutDay(bytes, content.issuedDay);
  if (content.expiresDay) PutDay(bytes, *content.expiresDay);
  bytes += static_cast<char>(content.features.size());
  bytes += content.features;
  return bytes;
}

std::string CheckOf(std::string_view bytes) {
  const Sha256Digest digest = Sha256(bytes);
  return std::string(reinterpret_cast<const char*>(digest.data()), kCheckBytes);
}

bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// The bytes of one UTF-8 character at the start of `text` (not empty), by
// its first byte; 1 for a byte that starts none.
std::size_t Utf8Length(std::string_view text) {
  const auto first = static_cast<unsigned char>(text.front());
  const std::size_t length = first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  return length <= text.size() ? length : 1;
}

// The character at the start of `text` (not empty) as an error shows it.
std::string CharacterShown(std::string_view text) {
  if (IsPrintableAscii(text.front())) return "'" + std::string(1, text.front()) + "'";
  const std::string_view character = text.substr(0, Utf8Length(text));
  const std::optional<std::u32string> codePoints = Utf8CodePoints(character);
  if (codePoints && codePoints->size() == 1) {
    const std::string label = CharacterLabel(codePoints->front());
    return ShowsNothing(codePoints->front()) ? label : "'" + std::string(character) + "' (" + label + ")";
  }
  return "byte 0x" + HexDigits(static_cast<unsigned char>(text.front()), 2);
}

// Reads the fields of `bytes` (the check already taken off) in order.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  bool Take(std::size_t count, std::string_view field, std::string_view& taken, std::string& error) {
    if (bytes_.size() - place_ < count) {
      error = "the code ends inside its " + std::string(field) + ": a part of it was lost";
      return false;
    }
    taken = bytes_.substr(place_, count);
    place_ += count;
    return true;
  }
  bool Byte(std::string_view field, std::uint8_t& value, std::string& error) {
    std::string_view taken;
    if (!Take(1, field, taken, error)) return false;
    value = static_cast<std::uint8_t>(taken[0]);
    return true;
  }
  bool Day(std::string_view field, std::uint16_t& value, std::string& error) {
    std::string_view taken;
    if (!Take(2, field, taken, error)) return false;
    value = static_cast<std::uint16_t>(static_cast<unsigned char>(taken[0]) << 8 | static_cast<unsigned char>(taken[1]));
    return true;
  }
  std::size_t Left() const { return bytes_.size() - place_; }

 private:
  std::string_view bytes_;
  std::size_t place_ = 0;
};

RegistrationReading Refused(std::string error) { return {std::nullopt, std::move(error)}; }

RegistrationReading ReadFields(std::string_view bytes) {
  std::string error;
  FieldReader reader(bytes.substr(0, bytes.size() - kCheckBytes));
  std::uint8_t version = 0, flags = 0, identifierLength = 0, featuresLength = 0;
  reader.Byte("format version", version, error);
  if (version != kRegistrationFormatVersion) {
    return Refused(version > kRegistrationFormatVersion
                       ? "format version " + std::to_string(version) + " is newer than this program reads (" +
                             std::to_string(kRegistrationFormatVersion) + ")"
                       : "format version 0 is no registration code's");
  }
  RegistrationCode code;
  RegistrationContent& content = code.content;
  if (!reader.Byte("flags", flags, error)) return Refused(error);
  if ((flags & ~(kSecondaryFlag | kExpiryFlag)) != 0) {
    return Refused("the flags 0x" + HexDigits(flags, 2) + " hold bits this format does not know");
  }
  content.secondary = (flags & kSecondaryFlag) != 0;
  std::string_view taken;
  if (!reader.Byte("identifier's length", identifierLength, error)) return Refused(error);
  if (identifierLength == 0) return Refused("the identifier's length is 0: a code names a machine");
  if (!reader.Take(identifierLength, "identifier", taken, error)) return Refused(error);
  content.identifier = taken;
  if (!reader.Take(kNameHashBytes, "name's hash", taken, error)) return Refused(error);
  std::copy(taken.begin(), taken.end(), content.nameHash.begin());
  if (!reader.Day("issue date", content.issuedDay, error)) return Refused(error);
  if ((flags & kExpiryFlag) != 0) {
    std::uint16_t expires = 0;
    if (!reader.Day("expiry date", expires, error)) return Refused(error);
    content.expiresDay = expires;
  }
  if (!reader.Byte("features' length", featuresLength, error)) return Refused(error);
  if (featuresLength > kMaxFeaturesLength) {
    return Refused("the features' length is " + std::to_string(featuresLength) + ", more than the " +
                   std::to_string(kMaxFeaturesLength) + " a code holds");
  }
  if (!reader.Take(featuresLength, "features", taken, error)) return Refused(error);
  content.features = taken;
  if (const std::string problem = ContentProblem(content); !problem.empty()) return Refused(problem);
  if (!reader.Take(kSignatureBytes, "signature", taken, error)) return Refused(error);
  std::copy(taken.begin(), taken.end(), code.signature.begin());
  if (reader.Left() != 0) {
    return Refused("the code holds more bytes than its fields take (" + std::to_string(reader.Left()) + " more)");
  }
  return {std::move(code), ""};
}

}  // namespace

std::array<std::uint8_t, kNameHashBytes> NameHash(std::string_view name) {
  const Sha256Digest digest = Sha256(name);
  std::array<std::uint8_t, kNameHashBytes> hash{};
  std::copy(digest.begin(), digest.begin() + kNameHashBytes, hash.begin());
  return hash;
}

std::string ContentProblem(const RegistrationContent& content) {
  if (content.identifier.empty()) return "the identifier is empty";
  if (content.identifier.size() > kMaxIdentifierLength) {
    return "the identifier is " + std::to_string(content.identifier.size()) + " bytes, more than the " +
           std::to_string(kMaxIdentifierLength) + " a code holds";
  }
  if (content.features.size() > kMaxFeaturesLength) {
    return "the features are " + std::to_string(content.features.size()) + " bytes, more than the " +
           std::to_string(kMaxFeaturesLength) + " a code holds";
  }
  for (std::size_t i = 0; i < content.features.size(); ++i) {
    if (!IsPrintableAscii(content.features[i])) {
      return "the features hold the byte 0x" + HexDigits(static_cast<unsigned char>(content.features[i]), 2) +
             " at " + std::to_string(i + 1) + ", where only printable ASCII (0x20 to 0x7E) may stand";
    }
  }
  return "";
}

std::string SignedMessage(const RegistrationContent& content, std::string_view name) {
  std::string message = FieldBytes(content);
  message += name;
  return message;
}

std::string RegistrationBytes(const RegistrationCode& code) {
  std::string bytes = FieldBytes(code.content);
  bytes.append(reinterpret_cast<const char*>(code.signature.data()), code.signature.size());
  bytes += CheckOf(bytes);
  return bytes;
}

std::string RegistrationText(const RegistrationCode& code) {
  const std::string symbols = ToCrockfordBase32(RegistrationBytes(code));
  std::string text(kRegistrationPrefix);
  for (std::size_t i = 0; i < symbols.size(); i += kGroupLength) {
    if (i > 0) text += kGroupSeparator;
    text += symbols.substr(i, kGroupLength);
  }
  return text;
}

RegistrationReading ReadRegistrationText(std::string_view text) {
  // The characters other than white space, and the place (from 1, in
  // characters) of the first of each that is no symbol.
  std::string kept;
  std::size_t place = 0;
  std::size_t prefixMatched = 0;
  const std::string_view prefixLetters = kRegistrationPrefix.substr(0, kRegistrationPrefix.size() - 1);
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t space = WhiteSpaceAt(text.substr(i)); space > 0) {
      i += space;
      ++place;
      continue;
    }
    ++place;
    const char c = text[i];
    if (prefixMatched < prefixLetters.size()) {
      const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      if (upper != prefixLetters[prefixMatched]) {
        return Refused("this is no registration code: it does not start with " + std::string(kRegistrationPrefix) +
                       " (a machine code?)");
      }
      ++prefixMatched;
      ++i;
      continue;
    }
    if (c == kGroupSeparator) {
      ++i;
      continue;
    }
    if (!IsCrockfordSymbol(c)) {
      return Refused("the character " + CharacterShown(text.substr(i)) + " at " + std::to_string(place) +
                     " is none of the registration code's");
    }
    // A longer text is refused as soon as it shows, before it is held.
    if (kept.size() == kLongestSymbols) {
      return Refused("the text is too long for a registration code: more than the " +
                     std::to_string(kLongestSymbols) + " symbols of the longest");
    }
    kept += c;
    i += Utf8Length(text.substr(i));
  }
  if (prefixMatched == 0) return Refused("the text is empty: no registration code");
  if (prefixMatched < prefixLetters.size()) {
    return Refused("this is no registration code: it does not start with " + std::string(kRegistrationPrefix) +
                   " (a machine code?)");
  }
  const std::optional<std::string> bytes = FromCrockfordBase32(kept);
  if (!bytes) {
    return Refused("the symbols do not end on a whole byte: a character lost, one too many, or one changed at the end");
  }
  if (bytes->size() < kShortestBytes) {
    return Refused("the code is too short: " + std::to_string(kept.size()) + " symbols, where the shortest has " +
                   std::to_string((kShortestBytes * 8 + 4) / 5) + " (a part lost?)");
  }
  const std::string_view all = *bytes;
  if (CheckOf(all.substr(0, all.size() - kCheckBytes)) != all.substr(all.size() - kCheckBytes)) {
    return Refused("the check does not match: a character was mistyped or lost");
  }
  return ReadFields(all);
}

}  // namespace mc
