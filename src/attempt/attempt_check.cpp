/*
 * Recomputes an attempt's figures from its answers and compares them with what the attempt claims,
 * returning the first disagreement as text. The answers are checked first, since the score rests
 * on them, the percentage on the score and the pass on both score and mark. The names and limits
 * of its exam come last, in exam_fault.
 */
#include "attempt/attempt_check.h"

#include <algorithm>

#include "attempt/candidate_name.h"
#include "attempt/pass_mark.h"
#include "attempt/percent.h"

namespace {

// What names the exam: a name for one line, an id that is a SHA-256, a
// bank file's own name (no folder), a number of attempts an exam file could give.
std::optional<std::string> exam_fault(const Attempt& a) {
  if (a.exam.has_value() != a.exam_id.has_value()) {
    return std::string("exam and exam id come together");
  }
  if (a.exam) {
    if (const auto fault = candidate_name_fault(*a.exam)) return "exam name " + *fault;
    // Upper-case digits are refused. An empty id passes this test, as all_of is true of nothing,
    // and is caught by the length.
    const bool hex = std::ranges::all_of(
        *a.exam_id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (a.exam_id->size() != 64 || !hex) return std::string("exam id is not a SHA-256");
  }
  if (a.bank_file) {
    if (const auto fault = candidate_name_fault(*a.bank_file)) return "bank file name " + *fault;
    if (a.bank_file->find('/') != std::string::npos) {
      return std::string("bank file name names a folder");
    }
  }
  if (a.attempts_allowed && (*a.attempts_allowed < 1 || *a.attempts_allowed > 1000)) {
    return std::string("attempts allowed are not 1 to 1000");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> attempt_fault(const Attempt& a) {
  // Refusing fewer than one question first keeps a negative count from being cast to a huge
  // unsigned one.
  if (a.questions < 1 || a.answers.size() != static_cast<std::size_t>(a.questions)) {
    return "answers (" + std::to_string(a.answers.size()) + ") are not its questions (" +
           std::to_string(a.questions) + ")";
  }
  int right = 0;
  for (const AnswerRecord& r : a.answers) {
    // No choice counts as wrong, so an unanswered question marked right is a fault.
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
  // The first half ensures that passed has a value whenever there is a mark, so the second can
  // read it.
  if (a.passed.has_value() != a.pass_mark.has_value() ||
      (mark && *a.passed != passes(a.score, a.questions, *mark))) {
    return std::string("pass does not follow from its score and pass mark");
  }
  return exam_fault(a);
}
