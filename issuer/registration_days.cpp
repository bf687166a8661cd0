#include "issuer/registration_days.h"

#include <chrono>
#include <limits>

namespace mc {

namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

std::optional<std::uint16_t> DayNumber(sys_days date) {
  const auto count = date.time_since_epoch().count();
  if (count < 0 || count > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return static_cast<std::uint16_t>(count);
}

std::optional<unsigned> Digits(std::string_view text) {
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

std::string Padded(unsigned value, std::size_t width) {
  std::string text = std::to_string(value);
  return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

}  // namespace

std::string DayText(std::uint16_t number) {
  const year_month_day date{sys_days{days{number}}};
  return Padded(static_cast<unsigned>(static_cast<int>(date.year())), 4) + "-" +
         Padded(static_cast<unsigned>(date.month()), 2) + "-" +
         Padded(static_cast<unsigned>(date.day()), 2);
}

std::optional<std::uint16_t> ReadDayText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<unsigned> y = Digits(text.substr(0, 4));
  const std::optional<unsigned> m = Digits(text.substr(5, 2));
  const std::optional<unsigned> d = Digits(text.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  const year_month_day date{year{static_cast<int>(*y)}, month{*m}, day{*d}};
  if (!date.ok()) return std::nullopt;
  return DayNumber(sys_days{date});
}

std::optional<std::uint16_t> TodayUtc() {
  return DayNumber(std::chrono::floor<days>(std::chrono::system_clock::now()));
}

}  // namespace mc
