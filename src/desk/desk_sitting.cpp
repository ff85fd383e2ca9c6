#include "desk/desk_sitting.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "attempt/candidate_name.h"
#include "attempt/target_kind.h"
#include "certificate/certificate_client.h"
#include "desk/saving.h"
#include "exam/order.h"
#include "exam/resume_check.h"
#include "exam/sitting_progress.h"
#include "records/result_lines.h"
#include "text/error_line.h"

namespace {

constexpr int kSavingPollMs = 50;
constexpr int kResendPollMs = 250;
// A second click sooner than this after a screen appears was meant for the
// screen before it.
constexpr int kQuickClickMs = 500;
// How long the window waits for a store's first answer: a store that works
// answers within it, and one that refuses us then stops the start before any
// window; a silent one is left to answer beside the window.
constexpr auto kStoreCheckWait = std::chrono::seconds(2);

// Runs check; a refusal names the file and line that set key (the target,
// the certificates' folder), when a file did.
template <class Check>
auto naming_where_set(const Options& options, const char* key, Check check) {
  try {
    return check();
  } catch (const records::Refused& e) {
    throw records::Refused(e.what() + where_set(options, key));
  }
}

}  // namespace

DeskSitting::DeskSitting(const Options& options, const QuestionBank& questions)
    : options_(options),
      questions_(questions),
      recorder_(checked_target(options)),
      bank_identity_(recorder_ ? records::bank_identity(questions) : std::string()),
      sitting_(options.candidate, questions, drawn_rules(options, questions, bank_identity_),
               bank_identity_),
      shown_questions_(questions) {
  if (options.shuffle || options.draw) {
    reordered_ = questions_as_shown(questions, sitting_.order());
    shown_questions_ = reordered_;
  }
  if (recorder_) {
    check_store_then_send_spooled();
    journal_.emplace(*recorder_, options.bank.value_or(""));
  }
  hooks_.exam_title = options.described.title;
  if (is_own_exam(options)) hooks_.intro = told_intro();
  hooks_.answer_sheet = options.described.show_answers != ShowAnswers::kScoreOnly;
  if (screens_in_use(options) == Screens::kExam) show_exam_screens(hooks_);
  hooks_.pass_mark = options.pass_mark;
  hooks_.ask_candidate_name = (recorder_ || options.certificate) && !options.candidate.has_value();
  if (recorder_ && options.exam && options.described.attempts) admit_by_attempts();
  if (recorder_) offer_left_unfinished();
  if (recorder_ || options.time_limit || options.certificate) follow_the_sitting();
  if (options.read_aloud) reading_aloud_.set_up(hooks_);
}

std::unique_ptr<records::Recorder> DeskSitting::checked_target(const Options& options) {
  if (options.certificate) {
    naming_where_set(options, "certificate",
                     [&] { certificate::check_folder(*options.certificate); });
  }
  if (!options.record) return nullptr;
  return naming_where_set(options, "record", [&] {
    return std::make_unique<records::Recorder>(*options.record, warn, nullptr);
  });
}

void DeskSitting::check_store_then_send_spooled() {
  records::Recorder* recorder = recorder_.get();
  auto check = std::async(std::launch::async, [recorder] { return recorder->check_store(); });
  if (check.wait_for(kStoreCheckWait) == std::future_status::ready) {
    // A store that can never work: no window.
    store_answered_ = naming_where_set(options_, "record", [&] { return check.get(); });
    store_work_ = std::async(std::launch::async, [recorder] { recorder->send_spooled(); });
    return;
  }
  store_work_ = std::async(std::launch::async, [recorder, check = std::move(check)]() mutable {
    try {
      if (check.get()) recorder->send_spooled();
    } catch (const std::exception& e) {
      print_error(std::string("warning: ") + e.what() + records::kKeptHereUntilReachable);
    }
  });
}

// The order this attempt shows: drawn from a seed of its own when the exam
// shuffles or draws (or the seed given, to replay one), else the bank's.
// A kept attempt names its exam file's exam and its bank file.
Sitting::Rules DeskSitting::drawn_rules(const Options& options, const QuestionBank& questions,
                                        const std::string& bank_identity) {
  Sitting::Rules rules;
  rules.pass_mark = options.pass_mark;
  if (options.exam && !bank_identity.empty()) {
    rules.exam = exam_title(options);
    rules.exam_id = records::exam_identity(options.described, bank_identity);
  }
  // A file's name a record cannot carry (a line break in it, say) is left out.
  if (options.bank) {
    std::string name = std::filesystem::path(*options.bank).filename().string();
    if (!candidate_name_fault(name)) rules.bank_file = std::move(name);
  }
  if (options.shuffle || options.draw) {
    rules.seed = options.seed ? *options.seed : random_seed();
    rules.order =
        make_order(questions, options.shuffle.value_or(Shuffle::kNone), options.draw, *rules.seed);
  }
  return rules;
}

// A sitting this target left unfinished: offered to resume when it was of
// this bank and fits it and the rules in force, else kept as it stands,
// abandoned. Never dropped in silence.
void DeskSitting::offer_left_unfinished() {
  // With --candidate, only that candidate's sitting is offered; when the
  // intro asks the name, Resume takes only the name the sitting was begun by.
  left_ = left_unfinished(*recorder_, options_.candidate, store_answered_);
  if (!left_) return;
  const Attempt& skeleton = left_->skeleton;
  const std::string whose = skeleton.candidate.empty() || candidate_name_fault(skeleton.candidate)
                                ? std::string()
                                : " of " + skeleton.candidate;
  if (skeleton.bank_sha256 != bank_identity_) {
    keep_as_abandoned();
    hooks_.intro_note =
        "An unfinished exam" + whose + " was kept as abandoned: the question bank" +
        (left_->progress.bank_file.empty() ? std::string() : " " + left_->progress.bank_file) +
        " has changed since it began.";
  } else if (const auto fault =
                 resume_fault(skeleton, left_->progress, questions_, rules_in_force())) {
    keep_valid_part_as_abandoned();
    hooks_.intro_note =
        "An unfinished exam" + whose + " was kept as abandoned: its journal " + *fault + ".";
  } else if ((resumable_ = Sitting::resumed(skeleton, questions_, bank_identity_))) {
    hooks_.resume_offer = QuizHooks::ResumeOffer{
        resume_line(skeleton, progress_now(), options_.time_limit), skeleton.candidate,
        [this] { resume_left_unfinished(); },
        [this](const std::string& typed) { start_new_over_left_unfinished(typed); }};
    return;
  } else {
    // Past every check and still no sitting of this bank: kept, never dropped.
    keep_valid_part_as_abandoned();
    hooks_.intro_note = "An unfinished exam" + whose +
                        " was kept as abandoned: its journal does not fit the question bank.";
  }
  left_.reset();
}

// The sitting's progress with its time used as the deadline counts it now.
SittingProgress DeskSitting::progress_now() const {
  SittingProgress progress = left_->progress;
  progress.time_used =
      time_used_on_resume(left_->skeleton, progress, std::chrono::system_clock::now());
  return progress;
}

void show_exam_screens(QuizHooks& hooks) {
  hooks.choice_is_answer = true;
  hooks.quick_click_ms = kQuickClickMs;
  hooks.review_before_submit = true;
  hooks.number_options = true;
  hooks.roomy_result = true;
  hooks.answer_keys = true;
  hooks.count_and_unanswered = true;
}

// At Start, a candidate with as many finished attempts as the exam allows
// is told so and cannot begin.
void DeskSitting::admit_by_attempts() {
  admission_.emplace(*recorder_, exam_title(options_), *options_.described.attempts);
  hooks_.admit = [this](const std::string& typed, QuizHooks::Admission answer) {
    admission_->ask(typed.empty() ? options_.candidate.value_or("") : typed, std::move(answer));
  };
}

// What this attempt will be, told as it is.
ExamIntro DeskSitting::told_intro() const {
  IntroFacts facts;
  facts.title = options_.described.title;
  facts.text = options_.described.intro;
  facts.questions = static_cast<int>(shown_questions_.size());
  facts.minutes = options_.time_limit;
  facts.pass_mark = options_.pass_mark;
  facts.certificate = options_.certificate.has_value();
  facts.candidate = options_.candidate;
  return exam_intro(facts);
}

RulesInForce DeskSitting::rules_in_force() const {
  return {options_.shuffle.value_or(Shuffle::kNone), options_.draw, options_.pass_mark,
          options_.time_limit};
}

// What a journal that failed its check validly holds is kept; the rest is
// named on standard error, never stored.
void DeskSitting::keep_valid_part_as_abandoned() {
  print_error(
      "warning: an unfinished sitting's journal failed its check; what it validly "
      "holds is kept as abandoned");
  if (const auto part =
          abandoned_valid_part(left_->skeleton, left_->progress, questions_, rules_in_force())) {
    keep_attempt(*recorder_, *part);
    return;
  }
  try {
    recorder_->end_sitting(left_->skeleton.id);
  } catch (const std::exception& e) {
    print_error(std::string("warning: the sitting's journal could not be removed: ") + e.what());
  }
}

// A new exam over the sitting left unfinished abandons it only when it is the
// same candidate's; another candidate's waits in the journal for its own.
void DeskSitting::start_new_over_left_unfinished(const std::string& typed) {
  const std::string starting = typed.empty() ? options_.candidate.value_or("") : typed;
  // A store may take seconds to answer: kept off the event loop.
  if (starting == left_->skeleton.candidate) {
    abandoning_ = std::async(std::launch::async, [this] { keep_as_abandoned(); });
  }
}

void DeskSitting::keep_as_abandoned() {
  Attempt abandoned =
      abandoned_attempt(keyed_from_bank(left_->skeleton, questions_), left_->progress);
  if (candidate_name_fault(abandoned.candidate)) abandoned.candidate.clear();
  keep_attempt(*recorder_, abandoned);
}

void DeskSitting::resume_left_unfinished() {
  sitting_ = *resumable_;
  resumed_questions_ = questions_as_shown(questions_, sitting_.order());
  // The time used never beyond the limit: a sitting past it ends at once, by time.
  auto used = progress_now().time_used;
  if (options_.time_limit)
    used = std::min<std::chrono::milliseconds>(used, std::chrono::minutes(*options_.time_limit));
  journal_->resume(sitting_.id(), used);
  app_->resume(resumed_questions_, left_->progress.answers, left_->progress.on_show);
  // Resumed at its end, the sitting went straight to the result: nothing runs on.
  if (!app_->in_questions()) return;
  if (window_.countdown) window_.countdown->start(used);
  write_progress_.schedule(kProgressEveryMs);
}

// Start, every move and the end, for what keeps the sitting or times it.
void DeskSitting::follow_the_sitting() {
  hooks_.started = [this](const std::string& typed) { start(typed); };
  if (journal_) hooks_.moved = [this](const QuizApp&) { journal_->write(*app_); };
  hooks_.finished = [this](const QuizApp& app) { return finish(app); };
}

void DeskSitting::start(const std::string& typed) {
  sitting_.start(typed);
  if (admission_ && admission_->uncounted()) {
    sitting_.count_attempts_when_kept(*options_.described.attempts);
  }
  if (window_.countdown) window_.countdown->start();
  if (journal_) {
    journal_->begin(sitting_, shown_questions_, *app_);
    write_progress_.schedule(kProgressEveryMs);
  }
}

std::optional<std::string> DeskSitting::finish(const QuizApp& app) {
  const bool out_of_time = window_.countdown && window_.countdown->expired();
  if (window_.countdown) window_.countdown->stop();
  write_progress_.cancel();
  const Attempt attempt = sitting_.finish(app.answers(), out_of_time ? "time" : "confirm");
  if (!recorder_ && !options_.certificate) return std::nullopt;
  // A store or a folder may take seconds to answer: the save runs off the
  // event loop, so the window keeps repainting meanwhile.
  saving_ = std::async(std::launch::async, [this, attempt] {
    // The journal's last writes first: keeping the attempt ends the journal.
    if (journal_) journal_->flush();
    if (abandoning_.valid()) abandoning_.wait();
    const ExamDescription& exam = options_.described;
    return save_attempt(
        recorder_.get(), options_.certificate, attempt,
        {exam.certificate_title ? exam.certificate_title : exam.title, exam.organisation});
  });
  saving_done_.schedule(kSavingPollMs);
  return std::string(kSavingLine);
}

void DeskSitting::poll_saving() {
  if (saving_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    saving_done_.schedule(kSavingPollMs);
    return;
  }
  saved_note_ = saving_.get();
  if (app_ != nullptr) app_->show_result_note(saved_note_);
  // Spooled: sent in the background while the window is open, and the line
  // says so once it is.
  if (saved_note_ && saved_note_->starts_with(records::kSpooledLine) && recorder_) {
    records::Recorder* recorder = recorder_.get();
    resend_.emplace([recorder] { recorder->send_spooled(); },
                    [recorder] { return recorder->spooled(); });
    resend_done_.schedule(kResendPollMs);
  }
}

void DeskSitting::poll_resend() {
  if (!resend_ || !resend_->done()) {
    resend_done_.schedule(kResendPollMs);
    return;
  }
  const bool on_server = target_kind(*options_.record) == TargetKind::kPostgres;
  saved_note_->replace(0, std::string_view(records::kSpooledLine).size(),
                       on_server ? records::kSentLine : records::kSentToFileLine);
  if (app_ != nullptr) app_->show_result_note(saved_note_);
}

void DeskSitting::write_progress_regularly() {
  if (journal_ && app_ != nullptr) journal_->write(*app_);
  write_progress_.schedule(kProgressEveryMs);
}

void DeskSitting::attach(tk::Interp& tk, QuizApp& app) {
  tk_ = &tk;
  app_ = &app;
  // With a record, closing the window during the questions asks first: the
  // journal keeps the sitting for the next start.
  if (recorder_) {
    window_.ask_before_closing(tk, app, screens_in_use(options_) == Screens::kExam,
                               [this] { journal_->write(*app_, true); });
  }
  if (options_.time_limit) {
    window_.count_down(tk, app, std::chrono::minutes(*options_.time_limit), exam_title(options_),
                       screens_in_use(options_) == Screens::kExam);
  }
}

void DeskSitting::detach() {
  if (admission_) admission_->stop();
  write_progress_.cancel();
  window_.release();
  saving_done_.cancel();
  resend_done_.cancel();
  app_ = nullptr;
  resend_.reset();
  if (saving_.valid()) saving_.wait();
  if (abandoning_.valid()) abandoning_.wait();
  if (store_work_.valid()) store_work_.wait();
}
