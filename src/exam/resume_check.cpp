/*
 * Checks a sitting read from the journal against the bank and the rules in force, and salvages
 * what still fits when the check fails. resume_fault compares the name, pass mark and seed first,
 * then the order shown, then the progress, and returns the first fault it meets. option_order is
 * the common ground: it maps the option texts a record shows back to bank indexes, and the order
 * check, the re-keying and the salvage all rest on it. The functions share no state and work on
 * their arguments alone.
 */
#include "exam/resume_check.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <set>

#include "attempt/candidate_name.h"

namespace {

// A draw counts as shuffling even under Shuffle::kNone, because drawn questions are shown in
// random order. It is the presence of draw that is tested, not its number.
bool shuffles_questions(const RulesInForce& rules) {
  return rules.shuffle == Shuffle::kQuestions || rules.shuffle == Shuffle::kBoth || rules.draw;
}

// A draw alone does not shuffle options, so they must then stand in the bank's order.
bool shuffles_options(const RulesInForce& rules) {
  return rules.shuffle == Shuffle::kOptions || rules.shuffle == Shuffle::kBoth;
}

// The bank's indexes of the options as shown, when they are its options,
// each once; else nothing.
std::optional<std::vector<int>> option_order(const AnswerRecord& r, const Question& q) {
  // Equal sizes, with each text found and none used twice, make the result a full permutation.
  // With bank options A, B, C, a record showing C, A, B gives 2, 0, 1, while A, A, B stops at the
  // second A.
  if (r.options_shown.size() != q.options.size()) return std::nullopt;
  std::vector<int> order;
  std::vector<bool> used(q.options.size(), false);
  for (const auto& text : r.options_shown) {
    // Options are distinct in a checked bank: the text names one.
    const auto found = std::find(q.options.begin(), q.options.end(), text);
    if (found == q.options.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(found - q.options.begin());
    if (used[index]) return std::nullopt;
    used[index] = true;
    order.push_back(static_cast<int>(index));
  }
  return order;
}

// An empty order counts as the identity.
bool is_identity(const std::vector<int>& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != static_cast<int>(i)) return false;
  }
  return true;
}

// A missing seed passes here; resume_fault separately requires one exactly when the rules shuffle
// or draw. A seed that is present must be a whole unsigned 64-bit decimal: "12x" stops before the
// end, "-1" does not parse, and a number too large sets error.
bool is_seed(const std::optional<std::string>& seed) {
  if (!seed) return true;
  std::uint64_t value = 0;
  const char* end = seed->data() + seed->size();
  const auto [stop, error] = std::from_chars(seed->data(), end, value);
  return error == std::errc() && stop == end && !seed->empty();
}

std::optional<std::string> order_fault(const Attempt& skeleton, std::span<const Question> bank,
                                       const RulesInForce& rules) {
  // The attempt's length is the draw when there is one, else the whole bank. Both the list of
  // answers and the stored count must agree with it, since the count is what the score is later
  // divided by.
  const std::size_t expected = rules.draw ? static_cast<std::size_t>(*rules.draw) : bank.size();
  if (skeleton.answers.size() != expected || skeleton.questions != static_cast<int>(expected)) {
    return "shows " + std::to_string(skeleton.answers.size()) + " questions where the exam has " +
           std::to_string(expected);
  }
  std::set<int> seen;
  std::vector<int> positions;
  for (std::size_t shown = 0; shown < skeleton.answers.size(); ++shown) {
    const AnswerRecord& r = skeleton.answers[shown];
    // The range is tested before the position indexes the bank below. shown_position must equal
    // the record's place in the list, because the progress refers to questions by that number.
    if (r.position < 0 || static_cast<std::size_t>(r.position) >= bank.size() ||
        r.shown_position != static_cast<int>(shown)) {
      return std::string("shows a question the bank does not have");
    }
    // insert reports false for a position already in the set, which is how a repeat is found.
    if (!seen.insert(r.position).second) return std::string("shows a question twice");
    const auto options = option_order(r, bank[static_cast<std::size_t>(r.position)]);
    if (!options) return std::string("shows options the bank's question does not have");
    if (!shuffles_options(rules) && !is_identity(*options)) {
      return std::string("shows options in an order the exam does not shuffle");
    }
    positions.push_back(r.position);
  }
  // Without shuffling or a draw the positions must run 0, 1, 2 and so on. This waits until the
  // loop has gathered all of them.
  if (!shuffles_questions(rules) && !is_identity(positions)) {
    return std::string("shows questions in an order the exam does not shuffle");
  }
  return std::nullopt;
}

std::optional<std::string> progress_fault(const SittingProgress& progress,
                                          const Attempt& skeleton) {
  for (const auto& [position, chosen] : progress.answers) {
    if (position < 0 || static_cast<std::size_t>(position) >= skeleton.answers.size()) {
      return std::string("answers a question the exam does not show");
    }
    const auto& shown = skeleton.answers[static_cast<std::size_t>(position)].options_shown;
    // An answer confirmed with nothing chosen is valid and passes. A chosen index counts among the
    // options as shown, not as the bank lists them.
    if (chosen && (*chosen < 0 || static_cast<std::size_t>(*chosen) >= shown.size())) {
      return std::string("chooses an option the question does not have");
    }
  }
  // on_show may equal the number of questions, which is where the flow stands once they are over:
  // with 10 questions, 10 passes and 11 does not.
  if (progress.on_show < 0 ||
      static_cast<std::size_t>(progress.on_show) > skeleton.answers.size()) {
    return std::string("shows a question the exam does not have");
  }
  if (progress.time_used < std::chrono::milliseconds(0)) {
    return std::string("holds a time used below nothing");
  }
  return std::nullopt;
}

// The order of the options is ignored, so a record with shuffled options still matches its bank
// question.
bool same_question(const AnswerRecord& r, const Question& q) {
  return r.prompt == q.prompt && option_order(r, q).has_value();
}

}  // namespace

Attempt keyed_from_bank(Attempt skeleton, std::span<const Question> bank) {
  for (AnswerRecord& r : skeleton.answers) {
    // Whatever key the record came with is dropped first, so a question that finds no match ends
    // with an empty one.
    r.correct.clear();
    if (r.position >= 0 && static_cast<std::size_t>(r.position) < bank.size() &&
        same_question(r, bank[static_cast<std::size_t>(r.position)])) {
      r.correct = bank[static_cast<std::size_t>(r.position)].answer;
      continue;
    }
    // The bank may have been reordered since, so the first question with the same prompt and set
    // of options supplies the key.
    const auto found = std::find_if(bank.begin(), bank.end(),
                                    [&r](const Question& q) { return same_question(r, q); });
    if (found != bank.end()) r.correct = found->answer;
  }
  return skeleton;
}

std::optional<std::string> resume_fault(const Attempt& skeleton, const SittingProgress& progress,
                                        std::span<const Question> bank, const RulesInForce& rules) {
  // An empty name is accepted as a sitting without one; the name check applies to a name that is
  // there.
  if (!skeleton.candidate.empty() && candidate_name_fault(skeleton.candidate)) {
    return std::string("holds a name that cannot be a candidate's");
  }
  // The marks are compared as written text, and having none on both sides counts as equal.
  if (skeleton.pass_mark !=
      (rules.pass_mark ? std::optional(rules.pass_mark->text) : std::nullopt)) {
    return std::string("holds a pass mark other than the exam's");
  }
  const bool drawn = rules.shuffle != Shuffle::kNone || rules.draw;
  if (!is_seed(skeleton.seed) || skeleton.seed.has_value() != drawn) {
    return std::string("holds a seed the exam's order cannot have");
  }
  // The order is checked first because the progress is then measured against the skeleton's
  // answers and their options.
  if (auto fault = order_fault(skeleton, bank, rules)) return fault;
  return progress_fault(progress, skeleton);
}

std::optional<Attempt> abandoned_valid_part(const Attempt& skeleton,
                                            const SittingProgress& progress,
                                            std::span<const Question> bank,
                                            const RulesInForce& rules) {
  Attempt a = skeleton;
  // A bad name or seed is dropped rather than failing the whole salvage. passed is cleared because
  // the verdict has to be reached again from the questions kept.
  if (candidate_name_fault(a.candidate)) a.candidate.clear();
  if (!is_seed(a.seed)) a.seed.reset();
  a.pass_mark = rules.pass_mark ? std::optional(rules.pass_mark->text) : std::nullopt;
  a.passed.reset();
  a.answers.clear();
  std::set<int> seen;
  for (std::size_t shown = 0; shown < skeleton.answers.size(); ++shown) {
    const AnswerRecord& r = skeleton.answers[shown];
    if (r.position < 0 || static_cast<std::size_t>(r.position) >= bank.size()) continue;
    const Question& q = bank[static_cast<std::size_t>(r.position)];
    // The options are checked before the position is marked as seen, so a record with bad options
    // does not block a later sound record of the same question.
    if (!option_order(r, q) || !seen.insert(r.position).second) continue;
    // The copy keeps options_shown in the record's own order, as the progress's option indexes
    // count along it.
    AnswerRecord kept = r;
    kept.prompt = q.prompt;
    kept.correct = q.answer;
    kept.shown_position = static_cast<int>(shown);  // where the progress has its answer
    a.answers.push_back(std::move(kept));
  }
  if (a.answers.empty()) return std::nullopt;
  // The count must be set before abandoned_attempt, which works out the percentage and the pass
  // from it: if 7 of 10 questions are kept, the score is out of 7.
  a.questions = static_cast<int>(a.answers.size());
  a = abandoned_attempt(a, progress);
  // Renumbering waits until the answers have been looked up. If the second of three questions was
  // dropped, the other two are looked up at 0 and 2 and then become 0 and 1; renumbering earlier
  // would give the last one the dropped question's answer.
  for (std::size_t shown = 0; shown < a.answers.size(); ++shown) {
    a.answers[shown].shown_position = static_cast<int>(shown);
  }
  return a;
}
