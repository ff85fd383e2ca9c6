#include "quiz/result_text.h"

#include <charconv>

namespace {
constexpr std::string_view kCheckMark = "\u2714";
}

std::string format_percent(int score, int count) {
  const double percent = static_cast<double>(score) / count * 100;
  // Round on the exact double value, then read the rounded text back so that
  // the shortest form of the rounded value is what gets shown.
  char buffer[64];
  auto rounded_end =
      std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 2).ptr;
  double rounded = 0;
  std::from_chars(buffer, rounded_end, rounded);
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  text += '%';
  return text;
}

std::string result_text(int score, int count) {
  return "Results: You scored " + std::to_string(score) + " out of " + std::to_string(count) + ".";
}

OptionMark mark_option(std::string_view option, std::string_view correct_ans,
                       std::string_view student_ans) {
  if (option == correct_ans && option == student_ans) return {kCheckMark, "green"};
  if (option == student_ans) return {"X", "red"};
  if (option == correct_ans) return {kCheckMark, "green"};
  return {"", "black"};
}

std::string option_label_text(const OptionMark& mark, std::string_view option) {
  std::string text = "   [";
  text += mark.marks;
  // The field is two characters wide; every mark is a single character.
  text.append(mark.marks.empty() ? 2 : 1, ' ');
  text += "] ";
  text += option;
  return text;
}
