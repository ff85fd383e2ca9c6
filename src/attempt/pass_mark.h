#pragma once

#include <optional>
#include <string>
#include <string_view>

// A pass mark: a percentage from 0 to 100 with at most two decimals ("80",
// "66.67"), kept as written and in hundredths.
struct PassMark {
  std::string text;  // as given
  int hundredths = 0;

  bool operator==(const PassMark&) const = default;
};

std::optional<PassMark> parse_pass_mark(std::string_view text);

// Whether a score passes: the percentage as the result screen shows it is
// at least the pass mark, both compared exactly as decimals (in hundredths),
// so "66.67%" beside a pass mark of 66.67 passes.
bool passes(int score, int count, const PassMark& mark);

// "Pass mark 80%: passed" or "Pass mark 80%: not passed".
std::string pass_mark_line(const PassMark& mark, bool passed);
