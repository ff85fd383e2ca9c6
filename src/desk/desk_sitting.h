#pragma once

#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desk/attempts_admission.h"
#include "desk/desk_window.h"
#include "desk/left_unfinished.h"
#include "desk/reading_aloud.h"
#include "desk/sitting_journal.h"
#include "desk/spool_resend.h"
#include "exam/options.h"
#include "exam/resume_check.h"
#include "exam/sitting.h"
#include "questions/question_bank.h"
#include "quiz/quiz_app.h"
#include "records_module/records_client.h"
#include "speech/read_aloud.h"
#include "speech/speech_client.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// A choice kept as it is made, a double click that answers nothing, a
// review before Submit, and the answer keys for everyone.
void show_exam_screens(QuizHooks& hooks);

// One sitting of the exam on this desk, from the target checked before any
// window opens to the result kept after it closes: the sitting and its
// order, the recorder and the desk's journal, a sitting left unfinished,
// the countdown, reading aloud, the certificate, and the saving off the
// event loop. QuizApp shows it through the hooks it gives.
class DeskSitting {
 public:
  // Checks the certificate folder and the target before any window opens:
  // nobody sits an exam whose result cannot be kept. Throws for a target
  // that cannot work. A store slow to answer is not waited for long: its
  // check goes on beside the window, and what waits in the spool is sent
  // after it, off the event loop.
  DeskSitting(const Options& options, const QuestionBank& questions);
  DeskSitting(const DeskSitting&) = delete;
  DeskSitting& operator=(const DeskSitting&) = delete;

  // The questions as this sitting shows them from Start.
  std::span<const Question> shown_questions() const { return shown_questions_; }
  // What the quiz is to call; taken once, for the QuizApp about to be made.
  QuizHooks take_hooks() { return std::move(hooks_); }
  // The quiz is on the window: the close request and the countdown are
  // wired to it.
  void attach(tk::Interp& tk, QuizApp& app);
  // The window has gone: nothing more is scheduled, and a save still
  // running finishes (its store and folder bound it in time), so nothing is
  // lost.
  void detach();

 private:
  static std::unique_ptr<records::Recorder> checked_target(const Options& options);
  void check_store_then_send_spooled();
  static Sitting::Rules drawn_rules(const Options& options, const QuestionBank& questions,
                                    const std::string& bank_identity);
  void admit_by_attempts();
  void offer_left_unfinished();
  void start_new_over_left_unfinished(const std::string& typed);
  void keep_as_abandoned();
  void keep_valid_part_as_abandoned();
  RulesInForce rules_in_force() const;
  ExamIntro told_intro() const;
  SittingProgress progress_now() const;
  void resume_left_unfinished();
  void follow_the_sitting();
  void start(const std::string& typed);
  std::optional<std::string> finish(const QuizApp& app);
  void poll_saving();
  void poll_resend();
  void write_progress_regularly();

  const Options& options_;
  const QuestionBank& questions_;
  std::unique_ptr<records::Recorder> recorder_;
  // An exam file's exam that allows so many attempts, with a record.
  std::optional<AttemptsAdmission> admission_;
  std::string bank_identity_;
  Sitting sitting_;
  std::vector<Question> reordered_;
  std::span<const Question> shown_questions_;
  std::optional<SittingJournal> journal_;
  // A sitting this target left unfinished, and the sitting it resumes as.
  std::optional<LeftUnfinished> left_;
  std::optional<Sitting> resumable_;
  std::vector<Question> resumed_questions_;
  QuizHooks hooks_;
  ReadingAloud reading_aloud_;
  tk::Interp* tk_ = nullptr;
  QuizApp* app_ = nullptr;
  DeskWindow window_;
  tk::TimerCall write_progress_{[this] { write_progress_regularly(); }};
  bool store_answered_ = false;   // at start-up, within the wait before the window
  std::future<void> store_work_;  // the store's check, if still running, and the spool's sending
  std::future<void> abandoning_;  // a sitting left unfinished, kept as abandoned
  std::future<std::optional<std::string>> saving_;
  tk::TimerCall saving_done_{[this] { poll_saving(); }};
  std::optional<std::string> saved_note_;  // the result screen's line once saved
  std::optional<SpoolResend> resend_;
  tk::TimerCall resend_done_{[this] { poll_resend(); }};
};
