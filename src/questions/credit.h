#pragma once
// How learning platforms take an answer's weight (GIFT's %50%, Moodle XML's
// fraction="50") in a question with one right answer.
#include <string_view>

enum class Credit {
  kFull,     // exactly 100: the right answer
  kNone,     // 0 or a penalty below it: a wrong one
  kPartial,  // anything between: partial credit, a multiple-response question
};

// weight: digits with at most one point, after an optional minus sign.
bool is_weight(std::string_view weight);
Credit credit_of(std::string_view weight);
