// The registration code: what the vendor signs for one machine and one
// name, and its text form. docs/registration.md gives the format for a
// vendor who checks it in another language.
//
// Its bytes, in this order (numbers big-endian):
//
//   bytes  field
//   1      format version, 1
//   1      flags: bit 0 the identifier is the secondary (特殊处理),
//          bit 1 an expiry date follows; the other bits are zero
//   1      n, the identifier's length, 1 to 255
//   n      the machine identifier, code page 936 bytes as the machine
//          code holds them
//   4      the first 4 bytes of SHA-256 of the registered name (code page
//          936 bytes, trimmed, as the machine code holds it)
//   2      the issue date, days since 1970-01-01 (UTC)
//   2      the expiry date, the same way (only with flag bit 1): valid
//          through that day, UTC
//   1      m, the features' length, 0 to kMaxFeaturesLength
//   m      the features, printable ASCII (0x20 to 0x7E)
//   64     the signature (signature.h) over every byte above and then the
//          registered name's bytes
//   2      check: the first 2 bytes of SHA-256 of every byte above, so
//          that a mistyped character tells itself apart from a forgery
//
// The text is kRegistrationPrefix and then those bytes in Crockford's
// base32 (text/base32.h), in groups of kGroupLength symbols joined by "-".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "issuer/signature.h"

namespace mc {

inline constexpr std::uint8_t kRegistrationFormatVersion = 1;
inline constexpr std::string_view kRegistrationPrefix = "REG-";
inline constexpr std::size_t kGroupLength = 5;
inline constexpr std::size_t kMaxFeaturesLength = 64;
inline constexpr std::size_t kNameHashBytes = 4;
inline constexpr std::size_t kCheckBytes = 2;

struct RegistrationContent {
  std::string identifier;  // as the machine code holds it
  bool secondary = false;  // the identifier is the secondary one
  std::array<std::uint8_t, kNameHashBytes> nameHash{};
  std::uint16_t issuedDay = 0;              // days since 1970-01-01, UTC
  std::optional<std::uint16_t> expiresDay;  // the last day it is valid
  std::string features;                     // the vendor's own text, may be empty
  bool operator==(const RegistrationContent&) const = default;
};

struct RegistrationCode {
  RegistrationContent content;
  Signature signature{};
  bool operator==(const RegistrationCode&) const = default;
};

// The first 4 bytes of SHA-256 of `name` (code page 936 bytes).
std::array<std::uint8_t, kNameHashBytes> NameHash(std::string_view name);

// Why `content` cannot be signed (an identifier empty or longer than 255
// bytes, features too long or not printable ASCII), or empty.
std::string ContentProblem(const RegistrationContent& content);

// The bytes the signature covers: the fields above the signature, then
// `name` (code page 936 bytes). `content` must have no ContentProblem
// (std::invalid_argument otherwise, here and in RegistrationBytes and
// RegistrationText).
std::string SignedMessage(const RegistrationContent& content, std::string_view name);

// The code's bytes, check included, and its text.
std::string RegistrationBytes(const RegistrationCode& code);
std::string RegistrationText(const RegistrationCode& code);

struct RegistrationReading {
  std::optional<RegistrationCode> code;
  std::string error;  // why the text is no registration code, where code is empty
};

// A registration code as it arrives: white space anywhere (a wrapped line,
// a pasted space, a byte order mark, the wide spaces of chat programs), the
// prefix and the symbols in either case, the group separators anywhere or
// left out, O for 0 and I or L for 1. The error says what is wrong: no
// prefix (a machine code, perhaps), a character that is no symbol (and
// where), a check that fails (a character mistyped or lost), a length or a
// field that does not fit, another format version. The signature is not
// checked here.
RegistrationReading ReadRegistrationText(std::string_view text);

}  // namespace mc
