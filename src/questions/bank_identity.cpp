/*
 * Joins questions into one string in which the lengths keep neighbouring texts apart: "ab", "c"
 * gives 2:ab1:c, but "a", "bc" gives 1:a2:bc.
 */
#include "questions/bank_identity.h"

namespace {

void append_text(std::string& out, const std::string& text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

}  // namespace

std::string canonical_bank_text(std::span<const Question> questions) {
  std::string out;
  for (const auto& q : questions) {
    append_text(out, q.prompt);
    append_text(out, std::to_string(q.options.size()));
    for (const auto& option : q.options) append_text(out, option);
    append_text(out, q.answer);
  }
  return out;
}
