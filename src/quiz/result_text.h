#pragma once

#include <string>
#include <string_view>

#include "attempt/percent.h"

// Texts of the result screen, kept apart from the widgets that show them.

// "Results: You scored 24 out of 30."
std::string result_text(int score, int count);

struct OptionMark {
  std::string_view marks;  // "✔", "X" or empty
  std::string_view color;  // "green", "red" or "black"
};

// The mark of one option on the answer sheet: the correct option is always
// green, a chosen wrong option red, anything else unmarked.
OptionMark mark_option(bool correct, bool chosen);

// "   [" + marks left-aligned in two characters + "] " + option.
std::string option_label_text(const OptionMark& mark, std::string_view option);
