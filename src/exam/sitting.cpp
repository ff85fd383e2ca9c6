#include "exam/sitting.h"

#include "exam/percent.h"
#include "records/uuid.h"

Sitting::Sitting(std::optional<std::string> candidate, std::span<const Question> bank,
                 std::string bank_identity)
    : candidate_(candidate.value_or("")),
      bank_(bank),
      bank_identity_(std::move(bank_identity)),
      id_(random_uuid()) {}

void Sitting::start(const std::string& typed) {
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
  a.score = answers.score();
  a.questions = static_cast<int>(bank_.size());
  a.percent = format_percent(a.score, a.questions);
  for (std::size_t i = 0; i < bank_.size(); ++i) {
    const Question& q = bank_[i];
    AnswerRecord r;
    r.position = static_cast<int>(i);
    r.prompt = q.prompt;
    r.correct = q.answer;
    if (const auto chosen = answers.chosen_text(r.position)) r.chosen = std::string(*chosen);
    r.is_correct = answers.is_right(r.position);
    a.answers.push_back(std::move(r));
  }
  return a;
}
