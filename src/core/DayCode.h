#pragma once
// The day's staircase: one code for each UTC date, the same on every machine and every build.
// It is drawn as any run's code is (runcode::Draw), from a stream seeded by the date alone, so it
// is a code like any other: it lays its staircase through the same two streams.
#include <cstdint>
#include <string>

namespace sf::daycode {

/// The day of `unixSeconds` (UTC), counted from 1970-01-01 (day 0); days before it are negative.
int64_t DayOf(double unixSeconds);
/// The day's date, "2027-01-04".
std::string DateOf(int64_t day);
/// The day's code.
std::string CodeOf(int64_t day);
/// Today's day by the device clock (the one the time-limit rest reads; --clock moves it).
int64_t Today();

}  // namespace sf::daycode
