// The dates of a registration code: whole days since 1970-01-01, UTC, in
// 16 bits (the last is 2149-06-06), written as YYYY-MM-DD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mc {

// "2026-12-17" of day 20804.
std::string DayText(std::uint16_t day);

// The day of a date written YYYY-MM-DD, exactly so: four digits, two, two,
// a date that exists (no 2026-02-30), from 1970-01-01 to 2149-06-06;
// nullopt otherwise.
std::optional<std::uint16_t> ReadDayText(std::string_view text);

// Today by the system's clock, UTC; nullopt past 2149-06-06 or before 1970.
std::optional<std::uint16_t> TodayUtc();

}  // namespace mc
