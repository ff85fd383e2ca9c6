/*
 * Holds who sits the exam, when it began and what order it shows, and turns confirmed answers into
 * a full attempt record. A new sitting is constructed and then started, which stamps the time
 * finish copies; one taken up again comes from resumed, which rebuilds the order from a record's
 * option texts and restores the old id and start time. finish changes nothing in the sitting, so
 * it can be called more than once under the same id. The bank is held as a view and must outlive
 * the sitting.
 */
#include "exam/sitting.h"

#include <algorithm>
#include <charconv>

#include "attempt/percent.h"
#include "attempt/uuid.h"

// The id is drawn at construction, so each attempt made by finish carries the same one.
Sitting::Sitting(std::optional<std::string> candidate, std::span<const Question> bank, Rules rules,
                 std::string bank_identity)
    : candidate_(candidate.value_or("")),
      bank_(bank),
      rules_(std::move(rules)),
      bank_identity_(std::move(bank_identity)),
      id_(random_uuid()) {}

std::optional<Sitting> Sitting::resumed(const Attempt& skeleton, std::span<const Question> bank,
                                        std::string bank_identity) {
  Rules rules;
  ShownOrder order;
  for (const AnswerRecord& r : skeleton.answers) {
    if (r.position < 0 || static_cast<std::size_t>(r.position) >= bank.size()) return std::nullopt;
    const auto& options = bank[static_cast<std::size_t>(r.position)].options;
    // Each option text is turned back into its index in the bank, the reverse of what finish does
    // when it writes the texts. A count that differs or a text not found means the skeleton
    // belongs to another bank.
    if (r.options_shown.size() != options.size()) return std::nullopt;
    std::vector<int> shown;
    for (const auto& text : r.options_shown) {
      const auto found = std::find(options.begin(), options.end(), text);
      if (found == options.end()) return std::nullopt;
      shown.push_back(static_cast<int>(found - options.begin()));
    }
    order.questions.push_back(r.position);
    order.options.push_back(std::move(shown));
  }
  // The order is set even when it equals the bank's own, so the sitting shows what the skeleton
  // recorded.
  rules.order = std::move(order);
  if (skeleton.seed) {
    std::uint64_t seed = 0;
    const char* end = skeleton.seed->data() + skeleton.seed->size();
    const auto [stop, error] = std::from_chars(skeleton.seed->data(), end, seed);
    // The whole text must be the number; digits followed by anything else are refused.
    if (error != std::errc() || stop != end) return std::nullopt;
    rules.seed = seed;
  }
  if (skeleton.pass_mark) rules.pass_mark = parse_pass_mark(*skeleton.pass_mark);
  rules.exam = skeleton.exam;
  rules.exam_id = skeleton.exam_id;
  rules.bank_file = skeleton.bank_file;
  rules.attempts_allowed = skeleton.attempts_allowed;
  Sitting sitting(skeleton.candidate, bank, std::move(rules), std::move(bank_identity));
  // The constructor has just drawn a fresh id, so the old one is put back here. The start time is
  // set directly because start() would stamp the present moment.
  sitting.id_ = skeleton.id;
  sitting.started_at_ = skeleton.started_at;
  return sitting;
}

ShownOrder Sitting::order() const {
  return rules_.order ? *rules_.order : bank_order(bank_);
}

void Sitting::start(const std::string& typed) {
  // An empty typed name leaves the candidate given at construction in place.
  if (!typed.empty()) candidate_ = typed;
  started_at_ = std::chrono::system_clock::now();
}

Attempt Sitting::finish(const Answers& answers, const std::string& ended_by) const {
  Attempt a;
  a.id = id_;
  a.candidate = candidate_;
  a.started_at = started_at_;
  a.finished_at = std::chrono::system_clock::now();
  a.ended_by = ended_by;
  a.bank_sha256 = bank_identity_;
  a.exam = rules_.exam;
  a.exam_id = rules_.exam_id;
  a.bank_file = rules_.bank_file;
  a.attempts_allowed = rules_.attempts_allowed;
  a.score = answers.score();
  // this-> is needed because the local variable hides the method of the same name.
  const ShownOrder order = this->order();
  // The total is the number of questions shown, not the bank's size: 10 drawn from 50 are scored
  // out of 10.
  a.questions = static_cast<int>(order.questions.size());
  a.percent = format_percent(a.score, a.questions);
  if (rules_.seed) a.seed = std::to_string(*rules_.seed);
  if (rules_.pass_mark) {
    a.pass_mark = rules_.pass_mark->text;
    a.passed = passes(a.score, a.questions, *rules_.pass_mark);
  }
  // Two numberings meet here: the bank is indexed by position, the answers by place shown. With
  // questions 4, 1 in the order, the first record takes its text from bank question 4 and its
  // answer from place 0.
  for (std::size_t shown = 0; shown < order.questions.size(); ++shown) {
    const int position = order.questions[shown];
    const Question& q = bank_[static_cast<std::size_t>(position)];
    AnswerRecord r;
    r.position = position;
    r.shown_position = static_cast<int>(shown);
    r.prompt = q.prompt;
    // The texts are written in the order shown: options A, B, C with order 2, 0, 1 are recorded as
    // C, A, B.
    for (const int k : order.options[shown]) {
      r.options_shown.push_back(q.options[static_cast<std::size_t>(k)]);
    }
    r.correct = q.answer;
    const int at = static_cast<int>(shown);
    if (const auto chosen = answers.chosen_text(at)) r.chosen = std::string(*chosen);
    r.is_correct = answers.is_right(at);
    a.answers.push_back(std::move(r));
  }
  return a;
}
