/*
 * The window's side turns the sitting into JSON and leaves it in two slots, begin_ and progress_,
 * under mutex_; the writer thread empties them and calls the recorder with the lock released.
 * changed_ signals both ways: work for the writer, and a finished write for flush. Until begin or
 * resume has set id_, write does nothing.
 */
#include "desk/sitting_journal.h"

#include "attempt/attempt_json.h"
#include "text/error_line.h"

namespace {

constexpr const char* kNotKeptLine =
    "Your answers are not being kept on this desk as you go; the result is still kept at the end.";

}  // namespace

// writer_ is the last member declared, so the mutex, the condition and the slots exist before its
// thread starts.
SittingJournal::SittingJournal(records::Recorder& recorder, std::string bank_file)
    : recorder_(recorder), bank_file_(std::move(bank_file)), writer_([this] { run_writes(); }) {}

SittingJournal::~SittingJournal() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void SittingJournal::begin(const Sitting& sitting, std::span<const Question> shown, QuizApp& app) {
  began_ = ExamTimer::Clock::now();
  used_before_ = {};
  id_ = sitting.id();
  SittingProgress p = progress(app);
  // Written one interval ahead: at 40 s used the journal says 55 s, so a crash before the next
  // write gives no time back.
  p.time_used += std::chrono::milliseconds(kProgressEveryMs);
  Attempt skeleton = sitting.finish(Answers(shown), "abandoned");
  // The key stays off the desk: it is taken from the bank when the
  // attempt is kept.
  for (AnswerRecord& r : skeleton.answers) r.correct.clear();
  {
    const std::lock_guard lock(mutex_);
    begin_ = Begin{id_, attempt_to_json(skeleton), progress_to_json(p)};
    // Progress still waiting belongs to what came before, and must not follow the new skeleton.
    progress_.reset();
  }
  changed_.notify_all();
  tell_failure(app);
}

void SittingJournal::resume(const std::string& id, std::chrono::milliseconds used) {
  id_ = id;
  began_ = ExamTimer::Clock::now();
  // With 20 minutes used before and 5 since, the next progress counts from 25.
  used_before_ = used;
}

void SittingJournal::write(QuizApp& app, bool closing) {
  if (id_.empty() || !app.in_questions()) return;
  SittingProgress p = progress(app);
  if (!closing) p.time_used += std::chrono::milliseconds(kProgressEveryMs);
  {
    const std::lock_guard lock(mutex_);
    progress_ = Progress{id_, progress_to_json(p)};
  }
  changed_.notify_all();
  tell_failure(app);
}

void SittingJournal::flush() {
  std::unique_lock lock(mutex_);
  // writing_ is needed because the slots are already empty while their content is being written.
  changed_.wait(lock, [this] { return !begin_ && !progress_ && !writing_; });
}

void SittingJournal::run_writes() {
  std::unique_lock lock(mutex_);
  while (write_next(lock)) {
  }
}

bool SittingJournal::write_next(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return begin_ || progress_ || stopping_; });
  // Stopping alone does not end the loop: what waits is written first, which is why the
  // destructor's join loses nothing.
  if (!begin_ && !progress_) return false;  // stopping, with nothing left
  std::optional<Begin> begin = std::exchange(begin_, std::nullopt);
  // A skeleton goes first and alone; progress stays in its slot for the next round.
  std::optional<Progress> next = begin ? std::nullopt : std::exchange(progress_, std::nullopt);
  writing_ = true;
  // Unlocked for the slow part, so write can replace the waiting progress meanwhile.
  lock.unlock();
  std::optional<std::string> failed;
  try {
    if (begin) recorder_.begin_sitting(begin->id, begin->skeleton, begin->progress);
    if (next) recorder_.write_progress(next->id, next->progress);
  } catch (const std::exception& e) {
    // An exception leaving the thread would end the program; caught here, later writes are still
    // tried.
    failed = e.what();
  }
  lock.lock();
  writing_ = false;
  if (failed && !warned_) {
    warned_ = true;
    failure_ = failed;
    print_error(std::string("warning: the answers are not being kept as they are given: ") +
                *failed);
  }
  changed_.notify_all();
  return true;
}

SittingProgress SittingJournal::progress(const QuizApp& app) const {
  SittingProgress p;
  p.answers = app.answers().given();
  p.on_show = app.current_question_index();
  p.time_used = used_before_ + std::chrono::duration_cast<std::chrono::milliseconds>(
                                   ExamTimer::Clock::now() - began_);
  p.written_at = std::chrono::system_clock::now();
  p.bank_file = bank_file_;
  return p;
}

void SittingJournal::tell_failure(QuizApp& app) {
  {
    const std::lock_guard lock(mutex_);
    // A failure found by the writer shows at the next begin or write, and once only.
    if (shown_ || !failure_) return;
    shown_ = true;
  }
  app.show_question_note(kNotKeptLine);
}
