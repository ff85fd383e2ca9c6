/*
 * Formats the score line and the answer sheet's option rows; the views mark_option returns point
 * at literals, so they outlive the call.
 */
#include "quiz/result_text.h"

namespace {
constexpr std::string_view kCheckMark = "\u2714";
}

std::string result_text(int score, int count) {
  return "Results: You scored " + std::to_string(score) + " out of " + std::to_string(count) + ".";
}

OptionMark mark_option(bool correct, bool chosen) {
  // Tested before chosen, so a chosen correct option is green.
  if (correct) return {kCheckMark, "green"};
  if (chosen) return {"X", "red"};
  return {"", "black"};
}

std::string option_label_text(const OptionMark& mark, std::string_view option) {
  std::string text = "   [";
  // The check mark's size() counts several UTF-8 bytes, so the padding below goes by emptiness
  // instead.
  text += mark.marks;
  // The field is two characters wide; every mark is a single character.
  text.append(mark.marks.empty() ? 2 : 1, ' ');
  text += "] ";
  text += option;
  return text;
}
