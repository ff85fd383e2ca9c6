#include "desk/sitting_journal.h"

#include "records/attempt_json.h"
#include "text/error_line.h"

namespace {

constexpr const char* kNotKeptLine =
    "Your answers are not being kept on this desk as you go; the result is still kept at the end.";

}  // namespace

void SittingJournal::begin(const Sitting& sitting, std::span<const Question> shown, QuizApp& app) {
  began_ = ExamTimer::Clock::now();
  used_before_ = {};
  try {
    SittingProgress p = progress(app);
    p.time_used += std::chrono::milliseconds(kProgressEveryMs);
    Attempt skeleton = sitting.finish(Answers(shown), "abandoned");
    // The key stays off the desk: it is taken from the bank when the
    // attempt is kept.
    for (AnswerRecord& r : skeleton.answers) r.correct.clear();
    recorder_.begin_sitting(sitting.id(), attempt_to_json(skeleton), progress_to_json(p));
  } catch (const std::exception& e) {
    failed(app, e);
  }
  id_ = sitting.id();
}

void SittingJournal::resume(const std::string& id, std::chrono::milliseconds used) {
  id_ = id;
  began_ = ExamTimer::Clock::now();
  used_before_ = used;
}

void SittingJournal::write(QuizApp& app, bool closing) {
  if (id_.empty() || !app.in_questions()) return;
  try {
    SittingProgress p = progress(app);
    if (!closing) p.time_used += std::chrono::milliseconds(kProgressEveryMs);
    recorder_.write_progress(id_, progress_to_json(p));
  } catch (const std::exception& e) {
    failed(app, e);
  }
}

SittingProgress SittingJournal::progress(const QuizApp& app) const {
  SittingProgress p;
  p.answers = app.answers().given();
  p.on_show = app.current_question_index;
  p.time_used = used_before_ + std::chrono::duration_cast<std::chrono::milliseconds>(
                                   ExamTimer::Clock::now() - began_);
  p.written_at = std::chrono::system_clock::now();
  p.bank_file = bank_file_;
  return p;
}

void SittingJournal::failed(QuizApp& app, const std::exception& e) {
  if (warned_) return;
  warned_ = true;
  print_error(std::string("warning: the answers are not being kept as they are given: ") +
              e.what());
  app.show_question_note(kNotKeptLine);
}
