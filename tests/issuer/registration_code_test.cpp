#include "issuer/registration_code.h"

#include <gtest/gtest.h>

#include "text/base32.h"

namespace mc {
namespace {

using namespace std::string_literals;

RegistrationCode Code(std::string identifier, std::optional<std::uint16_t> expires, std::string features,
                      bool secondary = false) {
  RegistrationCode code;
  code.content.identifier = std::move(identifier);
  code.content.secondary = secondary;
  code.content.nameHash = NameHash("\xD5\xC5\xC8\xFD");  // 张三 in code page 936
  code.content.issuedDay = 20805;                        // 2026-12-18
  code.content.expiresDay = expires;
  code.content.features = std::move(features);
  for (std::size_t i = 0; i < code.signature.size(); ++i) code.signature[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return code;
}

RegistrationCode Typical() { return Code("WD-WCC4N0123456", std::nullopt, ""); }

std::string ErrorOf(std::string_view text) {
  const RegistrationReading reading = ReadRegistrationText(text);
  EXPECT_FALSE(reading.code) << text;
  return reading.error;
}

// The text of `bytes` as RegistrationText writes it, the check left as the
// bytes have it.
std::string TextOfBytes(std::string_view bytes) {
  const std::string symbols = ToCrockfordBase32(bytes);
  std::string text(kRegistrationPrefix);
  for (std::size_t i = 0; i < symbols.size(); i += kGroupLength) {
    if (i > 0) text += '-';
    text += symbols.substr(i, kGroupLength);
  }
  return text;
}

// `bytes` with a check that matches them.
std::string WithCheck(std::string bytes) {
  bytes.resize(bytes.size() - kCheckBytes);
  const Sha256Digest digest = Sha256(bytes);
  bytes.append(reinterpret_cast<const char*>(digest.data()), kCheckBytes);
  return bytes;
}

TEST(RegistrationCode, ReadsBackWhatItWrote) {
  const RegistrationCode codes[] = {
      Typical(),
      Code("X", std::nullopt, ""),
      Code(std::string(255, '\xB0'), 21170, std::string(64, '~'), true),
      Code("WD-WCC4N0123456", 0, "pro;seats=5"),
      Code("\x00\x01 #*"s, 0xFFFF, " "),
  };
  for (const RegistrationCode& code : codes) {
    const std::string text = RegistrationText(code);
    const RegistrationReading reading = ReadRegistrationText(text);
    ASSERT_TRUE(reading.code) << text << ": " << reading.error;
    EXPECT_EQ(*reading.code, code) << text;
  }
}

TEST(RegistrationCode, WritesTheBytesInTheirOrder) {
  RegistrationCode code = Code("AB", 0x0102, "f", true);
  code.content.nameHash = {0xA1, 0xA2, 0xA3, 0xA4};
  code.content.issuedDay = 0x4A4B;
  const std::string fields = "\x01\x03\x02" "AB" "\xA1\xA2\xA3\xA4" "\x4A\x4B" "\x01\x02" "\x01" "f"s;
  EXPECT_EQ(SignedMessage(code.content, "name"), fields + "name");
  const std::string bytes = RegistrationBytes(code);
  const std::string signature(reinterpret_cast<const char*>(code.signature.data()), kSignatureBytes);
  ASSERT_EQ(bytes.size(), fields.size() + kSignatureBytes + kCheckBytes);
  EXPECT_EQ(bytes.substr(0, fields.size() + kSignatureBytes), fields + signature);
  EXPECT_EQ(WithCheck(bytes), bytes);
  // Without expiry and not the secondary identifier: flags 0, no date.
  code.content.expiresDay.reset();
  code.content.secondary = false;
  EXPECT_EQ(SignedMessage(code.content, ""), "\x01\x00\x02" "AB" "\xA1\xA2\xA3\xA4" "\x4A\x4B" "\x01" "f"s);
  // The name's hash is the first bytes of SHA-256 of its bytes.
  const Sha256Digest digest = Sha256("\xD5\xC5\xC8\xFD");
  EXPECT_TRUE(std::equal(digest.begin(), digest.begin() + kNameHashBytes, NameHash("\xD5\xC5\xC8\xFD").begin()));
}

TEST(RegistrationCode, WritesGroupsOfFiveAfterThePrefix) {
  const std::string text = RegistrationText(Typical());
  ASSERT_TRUE(text.starts_with("REG-")) << text;
  const std::string groups = text.substr(4);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i] == '-', i % 6 == 5) << text;
  }
  EXPECT_NE(groups.back(), '-');
}

TEST(RegistrationCode, ContentProblemNamesEachFieldBoundary) {
  struct Case {
    RegistrationCode code;
    std::string problem;  // empty: signable
  } cases[] = {
      {Code("X", std::nullopt, ""), ""},
      {Code(std::string(255, 'x'), std::nullopt, ""), ""},
      {Code("", std::nullopt, ""), "identifier is empty"},
      {Code(std::string(256, 'x'), std::nullopt, ""), "256 bytes"},
      {Code("X", std::nullopt, std::string(64, 'a')), ""},
      {Code("X", std::nullopt, " !~"), ""},
      {Code("X", std::nullopt, std::string(65, 'a')), "65 bytes"},
      {Code("X", std::nullopt, "ab\ncd"), "0x0A at 3"},
      {Code("X", std::nullopt, "\x7F"), "0x7F at 1"},
      {Code("X", std::nullopt, "\xC3\xA9"), "0xC3 at 1"},
  };
  for (const Case& c : cases) {
    const std::string problem = ContentProblem(c.code.content);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
      EXPECT_TRUE(ReadRegistrationText(RegistrationText(c.code)).code);
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      EXPECT_THROW(RegistrationBytes(c.code), std::invalid_argument) << c.problem;
    }
  }
}

TEST(RegistrationCode, ReadsTheTextAsItArrives) {
  const RegistrationCode code = Typical();
  const std::string text = RegistrationText(code);
  std::string lower = text, undashed = "REG-", doubled, wrapped, spaced, confusable = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char c : text.substr(4))
    if (c != '-') undashed += c;
  for (const char c : text) doubled += c == '-' ? "--" : std::string(1, c);
  for (std::size_t i = 0; i < text.size(); ++i) {
    wrapped += text[i];
    spaced += text[i];
    if (i % 40 == 39) wrapped += "\r\n";
    if (i % 7 == 3) spaced += i % 2 ? " " : "\t";
  }
  for (char& c : confusable.replace(0, 4, "reg-")) {
    if (c == '0') c = 'O';
    if (c == '1') c = 'l';
  }
  const std::string arrivals[] = {
      lower,
      undashed,
      "REG" + undashed.substr(4),
      doubled,
      wrapped,
      spaced,
      confusable,
      "\xEF\xBB\xBF" + text + "\n",                       // a byte order mark, a line's end
      "  \xE3\x80\x80" + text + "\xC2\xA0",               // the wide spaces of chat programs
      "- " + text,                                        // a separator before the prefix is none of its
  };
  for (const std::string& arrival : arrivals) {
    const RegistrationReading reading = ReadRegistrationText(arrival);
    if (arrival.starts_with("- ")) {
      EXPECT_FALSE(reading.code);
      continue;
    }
    ASSERT_TRUE(reading.code) << arrival << ": " << reading.error;
    EXPECT_EQ(*reading.code, code) << arrival;
  }
}

TEST(RegistrationCode, SaysWhatIsWrongWithAText) {
  const std::string text = RegistrationText(Typical());
  std::string wrongCharacter = text;
  wrongCharacter[36] = '%';
  std::string letterU = text;
  letterU[9] = 'U';
  std::string lastChanged = text;
  // The code's bytes take all but 2 bits of the last symbol: a changed
  // symbol there that sets them.
  lastChanged.back() = 'Z';
  struct Case {
    std::string text, says;
  } cases[] = {
      {"", "empty"},
      {" \r\n", "empty"},
      {"hJ2Y!f0aZ", "does not start with REG- (a machine code?)"},
      {"RE", "does not start with REG-"},
      {"REX-00000", "does not start with REG-"},
      {wrongCharacter, "the character '%' at 37 is none of the registration code's"},
      {letterU, "the character 'U' at 10"},
      {" " + letterU, "at 11"},  // places count the white space too
      {"\xE3\x80\x80" + letterU, "at 11"},
      {text.substr(0, 20) + "\xEF\xBC\x90" + text.substr(20), "U+FF10"},  // a full-width 0
      {text.substr(0, 20) + "\xFF" + text.substr(20), "byte 0xFF at 21"},
      {text.substr(0, 20) + '\x01' + text.substr(20), "U+0001"},
      {"REG-", "too short"},
      {text.substr(0, 60), "too short"},
      {text.substr(0, text.size() - 2), "lost"},  // a symbol lost at the end
      {text.substr(0, 30) + text.substr(31), "lost"},
      {text.substr(0, 30) + text.substr(32), "lost"},
      {text + "0", "too many"},
      {lastChanged, "changed at the end"},
      {"REG-" + std::string(100000, '0'), "too long"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text.substr(0, 80) << ": " << error;
    EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
  }
}

TEST(RegistrationCode, AnyChangedByteFailsTheCheck) {
  for (const RegistrationCode& code : {Typical(), Code(std::string(255, 'x'), 3, std::string(64, 'f'), true)}) {
    const std::string bytes = RegistrationBytes(code);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
        std::string changed = bytes;
        changed[i] = static_cast<char>(changed[i] ^ flip);
        EXPECT_EQ(ErrorOf(TextOfBytes(changed)), "the check does not match: a character was mistyped or lost")
            << "byte " << i << " ^ " << int{flip};
      }
    }
  }
}

TEST(RegistrationCode, RefusesFieldsThatDoNotFitEvenWithAMatchingCheck) {
  const std::string bytes = RegistrationBytes(Typical());
  const std::size_t identifierLength = 2, featuresLength = 3 + 15 + 4 + 2;
  auto with = [&](std::size_t place, char value) {
    std::string changed = bytes;
    changed[place] = value;
    return TextOfBytes(WithCheck(changed));
  };
  auto inserted = [&](std::size_t place, std::string more) {
    std::string changed = bytes;
    changed.insert(place, more);
    return TextOfBytes(WithCheck(changed));
  };
  auto erased = [&](std::size_t place) {
    std::string changed = bytes;
    changed.erase(place, 1);
    return TextOfBytes(WithCheck(changed));
  };
  struct Case {
    std::string text, says;
  } cases[] = {
      {with(0, 2), "format version 2 is newer than this program reads"},
      {with(0, '\xFF'), "format version 255 is newer"},
      {with(0, 0), "format version 0"},
      {with(1, 4), "flags 0x04"},
      {with(1, '\x80'), "flags 0x80"},
      {with(identifierLength, 0), "identifier's length is 0"},
      {with(identifierLength, '\xFF'), "ends inside its identifier"},
      {with(featuresLength, 65), "features' length is 65"},
      {erased(featuresLength + 1), "ends inside its signature"},
      {inserted(featuresLength + 1, "a"), "more bytes than its fields take"},
      {inserted(featuresLength, "\x01\x0A"s), "0x0A at 1"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.says << ": " << error;
  }
  // A features' length changed together with the features: read as such.
  std::string longer = bytes;
  longer[featuresLength] = 1;
  longer.insert(featuresLength + 1, "a");
  const RegistrationReading reading = ReadRegistrationText(TextOfBytes(WithCheck(longer)));
  ASSERT_TRUE(reading.code) << reading.error;
  EXPECT_EQ(reading.code->content.features, "a");
}

}  // namespace
}  // namespace mc
