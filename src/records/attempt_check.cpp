/*
 * Recomputes an attempt's marks, score, percentage and pass from its answers and returns the first
 * mismatch as text, or nothing. Each later check relies on figures the earlier ones have proven.
 */
#include "records/attempt_check.h"

#include "exam/pass_mark.h"
#include "exam/percent.h"

std::optional<std::string> attempt_fault(const Attempt& a) {
  if (a.questions < 1 || a.answers.size() != static_cast<std::size_t>(a.questions)) {
    return "answers (" + std::to_string(a.answers.size()) + ") are not its questions (" +
           std::to_string(a.questions) + ")";
  }
  int right = 0;
  for (const AnswerRecord& r : a.answers) {
    // An unanswered question has no choice, so it must be marked wrong.
    if (r.is_correct != (r.chosen.has_value() && *r.chosen == r.correct)) {
      return "answer at position " + std::to_string(r.position) + " is marked " +
             (r.is_correct ? "right" : "wrong") + " against its key";
    }
    right += r.is_correct ? 1 : 0;
  }
  if (a.score != right) {
    return "score (" + std::to_string(a.score) + ") is not its answers right (" +
           std::to_string(right) + ")";
  }
  if (a.percent != format_percent(a.score, a.questions)) {
    return "percentage (" + a.percent + ") is not its score's";
  }
  const auto mark = a.pass_mark ? parse_pass_mark(*a.pass_mark) : std::nullopt;
  if (a.pass_mark && !mark) return std::string("pass mark is not one");
  // Pass and mark must be both present or both absent; testing that first ensures passed holds a
  // value when it is read.
  if (a.passed.has_value() != a.pass_mark.has_value() ||
      (mark && *a.passed != passes(a.score, a.questions, *mark))) {
    return std::string("pass does not follow from its score and pass mark");
  }
  return std::nullopt;
}
