#include "core/DayCode.h"

#include <cmath>
#include <cstdio>

#include "core/RunCode.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

namespace sf::daycode {

int64_t DayOf(double unixSeconds) {
  if (!std::isfinite(unixSeconds)) return 0;
  // The device clock stays within years 0-9999, far inside what a day number holds.
  return static_cast<int64_t>(std::floor(unixSeconds / 86400.0));
}

std::string DateOf(int64_t day) {
  // Days to the proleptic Gregorian calendar's year, month and day, in whole numbers only
  // (eras of 400 years, 146,097 days each, starting on 0000-03-01).
  const int64_t z = day + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return text;
}

std::string CodeOf(int64_t day) {
  RandomStream stream(0x70da7ull ^ (static_cast<uint64_t>(day) * 0x9e3779b97f4a7c15ull));
  return runcode::Draw(stream);
}

int64_t Today() { return DayOf(DeviceClock::NowSeconds()); }

}  // namespace sf::daycode
