/*
 * Converts between time points and the UTC text they are kept as. Both writers share one
 * formatter, which takes the time apart with split; the parser reads back the microsecond form
 * only, and gives nothing for the form in whole seconds.
 */
#include "attempt/time_text.h"

#include <cstdio>
#include <ctime>

namespace {

using std::chrono::system_clock;

// Whole seconds since the epoch and the microseconds past them (never negative).
std::pair<std::time_t, long> split(system_clock::time_point time) {
  // floor rounds towards the past, where a plain cast would round towards zero: a quarter second
  // before the epoch becomes second -1 and 750000 microseconds.
  const auto micros = std::chrono::floor<std::chrono::microseconds>(time.time_since_epoch());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(micros);
  return {static_cast<std::time_t>(seconds.count()), static_cast<long>((micros - seconds).count())};
}

std::string format(system_clock::time_point time, bool with_micros) {
  const auto [seconds, micros] = split(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[100];
  if (with_micros) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, micros);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  }
  return text;
}

}  // namespace

std::string iso_utc_micros(system_clock::time_point time) {
  return format(time, true);
}

std::string iso_utc_seconds(system_clock::time_point time) {
  return format(time, false);
}

std::optional<system_clock::time_point> parse_iso_utc(std::string_view text) {
  std::tm utc{};
  long micros = 0;
  int consumed = 0;
  const std::string copy(text);
  const int fields =
      std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%6ldZ%n", &utc.tm_year, &utc.tm_mon,
                  &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &micros, &consumed);
  // %n is not counted among the seven fields and is stored only once the "Z" has matched, so a
  // missing "Z" leaves consumed at 0 and trailing text makes it fall short of the size.
  if (fields != 7 || consumed != static_cast<int>(copy.size())) return std::nullopt;
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm reads the fields as UTC, whereas mktime would apply the machine's time zone.
  const std::time_t seconds = timegm(&utc);
  return system_clock::time_point(std::chrono::seconds(seconds)) +
         std::chrono::microseconds(micros);
}
