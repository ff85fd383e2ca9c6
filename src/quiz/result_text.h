#pragma once

#include <string>
#include <string_view>

// Texts of the result screen, kept apart from the widgets that show them.

// score / count * 100 rounded to 2 places, written as the shortest decimal
// that reads back as the same double, with at least one digit after the
// point, then "%": 3.33%, 10.0%, 100.0%.
std::string format_percent(int score, int count);

// "Results: You scored 24 out of 30."
std::string result_text(int score, int count);

struct OptionMark {
  std::string_view marks;  // "✔", "X" or empty
  std::string_view color;  // "green", "red" or "black"
};

// The mark of one option on the answer sheet: the correct option is always
// green, a chosen wrong option red, anything else unmarked.
OptionMark mark_option(std::string_view option, std::string_view correct_ans,
                       std::string_view student_ans);

// "   [" + marks left-aligned in two characters + "] " + option.
std::string option_label_text(const OptionMark& mark, std::string_view option);
