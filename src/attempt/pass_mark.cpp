/*
 * Reads pass marks and decides passes in whole hundredths, so no floating-point comparison is
 * involved. The score goes through format_percent and is parsed back from that text, by the same
 * parser that reads the mark.
 */
#include "attempt/pass_mark.h"

#include "attempt/percent.h"

namespace {

// "66.67" or "66.67%" as hundredths; nothing for anything else.
std::optional<int> hundredths_of(std::string_view text) {
  if (text.ends_with('%')) text.remove_suffix(1);
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Three whole digits at most keep the value within 99999, far inside an int; "80." and ".5" are
  // both refused.
  if (whole.empty() || whole.size() > 3 || !digits(whole) || !digits(fraction) ||
      fraction.size() > 2 || (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  // "66.67" becomes 66, then 6600, then 6660, then 6667; "80.5" becomes 8050.
  int value = 0;
  for (const char c : whole) value = value * 10 + (c - '0');
  value *= 100;
  if (!fraction.empty()) value += (fraction[0] - '0') * 10;
  if (fraction.size() == 2) value += fraction[1] - '0';
  return value;
}

}  // namespace

std::optional<PassMark> parse_pass_mark(std::string_view text) {
  // hundredths_of accepts a trailing "%" for format_percent's sake, so a mark written with one is
  // turned away here.
  if (text.ends_with('%')) return std::nullopt;
  const auto value = hundredths_of(text);
  if (!value || *value > 100 * 100) return std::nullopt;
  return PassMark{std::string(text), *value};
}

bool passes(int score, int count, const PassMark& mark) {
  const auto shown = hundredths_of(format_percent(score, count));
  return shown && *shown >= mark.hundredths;
}

std::string pass_mark_line(const PassMark& mark, bool passed) {
  return "Pass mark " + mark.text + "%: " + (passed ? "passed" : "not passed");
}
