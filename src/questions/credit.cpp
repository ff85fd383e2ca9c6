/*
 * Sorts an answer's weight into full, no or partial credit by its characters alone, with no
 * conversion to a number and so no rounding. credit_of does not itself check the form that
 * is_weight tests.
 */
#include "questions/credit.h"

#include <algorithm>
#include <cctype>

bool is_weight(std::string_view weight) {
  if (weight.starts_with('-')) weight.remove_prefix(1);
  const auto digits = std::count_if(weight.begin(), weight.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
  const auto points = std::count(weight.begin(), weight.end(), '.');
  // "-33.3" passes with three digits and one point; "." and "1.2.3" fail.
  return digits > 0 && points <= 1 && digits + points == static_cast<long>(weight.size());
}

Credit credit_of(std::string_view weight) {
  const bool negative = weight.starts_with('-');
  if (negative) weight.remove_prefix(1);
  const bool zero = weight.find_first_not_of("0.") == std::string_view::npos;
  if (negative || zero) return Credit::kNone;
  const auto point = weight.find('.');
  std::string_view whole = weight.substr(0, point);
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : weight.substr(point + 1);
  // "0100.00" gives full credit, "100.5" partial.
  const bool exactly_100 =
      whole == "100" && fraction.find_first_not_of('0') == std::string_view::npos;
  return exactly_100 ? Credit::kFull : Credit::kPartial;
}
