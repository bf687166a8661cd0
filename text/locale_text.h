// The character set of the user's locale, which the world outside the
// programs speaks: arguments, standard input, the terminal. Inside, every
// text is UTF-8; these conversions run at the edge. Where the locale's
// character set is UTF-8 or ASCII (the C locale of cron, systemd and ssh),
// nothing is converted and the programs speak UTF-8, as they always did.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace mc {

class LocaleCharset {
 public:
  // Takes the character set from the environment (LC_ALL, LC_CTYPE, LANG);
  // only the character class, so that numbers keep the C locale's form.
  // Throws ConverterUnavailable when iconv cannot convert it.
  static LocaleCharset FromEnvironment();
  // The set iconv knows by `name` (UTF-8 and ASCII convert nothing).
  static LocaleCharset Named(const std::string& name);
  // UTF-8 throughout: nothing is converted.
  LocaleCharset();
  ~LocaleCharset();
  LocaleCharset(LocaleCharset&&) noexcept;
  LocaleCharset& operator=(LocaleCharset&&) noexcept;

  bool Converts() const { return converters_ != nullptr; }
  // The set's name as the C library gives it, e.g. "GB18030".
  const std::string& Name() const { return name_; }

  // Converts `input` to UTF-8, appending to `utf8`; returns how many bytes
  // it took. Unless `atEnd`, a character cut at the end of `input` is left
  // for the next call. A byte that is no character of the set is handed on
  // as it is, so that the name check refuses it as no UTF-8 (such a byte
  // never starts a UTF-8 character where it stands); a UTF-8 byte order
  // mark at `startOfText` is kept as one.
  std::size_t ToUtf8(std::string_view input, bool atEnd, bool startOfText, std::string& utf8) const;
  // Whether the set holds every character of `utf8`.
  bool Shows(std::string_view utf8) const;
  // Converts UTF-8 `input` to the set, appending to `local`; returns how
  // many bytes it took (a character cut at the end is left, unless
  // `atEnd`). A character that the set cannot show is written as
  // \u{XXXX}, a byte that is no UTF-8 as \xNN: never dropped in silence.
  std::size_t FromUtf8(std::string_view input, bool atEnd, std::string& local) const;

 private:
  struct Converters;
  std::string name_ = "UTF-8";
  std::unique_ptr<Converters> converters_;
};

// A whole text, e.g. an argument, in the set to UTF-8.
std::string LocaleToUtf8(const LocaleCharset& charset, std::string_view text);

}  // namespace mc
