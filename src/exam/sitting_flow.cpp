/*
 * Tracks where a sitting stands, with position_ running from 0 to count(), the last value meaning
 * that the questions are over. Answers are kept in one of two ways: confirm stores and moves on at
 * once, while keep_choice stores in place and after_confirm later decides where to go. reviewing_
 * says the review is on screen now, and reviewed_ remembers that it has been shown, until reset.
 * screen_shown clears reviewing_, so review_shown has to come after it for the same screen.
 */
#include "exam/sitting_flow.h"

#include <algorithm>

// An empty clock falls back to the steady clock, which changes to the system time do not move.
SittingFlow::SittingFlow(std::span<const Question> questions, std::chrono::milliseconds quick_click,
                         Clock clock)
    : questions_(questions),
      answers_(questions),
      quick_click_(quick_click),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

int SittingFlow::unanswered() const {
  int count = 0;
  for (int position = 0; position < this->count(); ++position) {
    if (!answers_.chosen(position)) ++count;
  }
  return count;
}

void SittingFlow::reset() {
  position_ = 0;
  // Forgetting the review lets a Confirm lead on to the next question again instead of back to the
  // review.
  reviewed_ = false;
  answers_.clear();
}

void SittingFlow::take_questions(std::span<const Question> questions) {
  questions_ = questions;
  // The answers are made over the questions, so new questions need a new set; anything confirmed
  // before is lost.
  answers_ = Answers(questions_);
}

void SittingFlow::resume(std::span<const Question> questions,
                         const std::map<int, std::optional<int>>& answers, int on_show) {
  // The questions come first, since taking them empties the answers and count() bounds which
  // positions are accepted. on_show is clamped, and count() itself is allowed for a sitting whose
  // questions were over.
  take_questions(questions);
  confirm_each(answers);
  position_ = std::clamp(on_show, 0, count());
  started_ = true;
}

void SittingFlow::take_counted(std::span<const Question> keyed,
                               const std::map<int, std::optional<int>>& counted) {
  // position_ is left where it was; the questions and answers alone are replaced.
  take_questions(keyed);
  confirm_each(counted);
}

void SittingFlow::confirm_each(const std::map<int, std::optional<int>>& answers) {
  for (const auto& [position, chosen] : answers) {
    if (position >= 0 && position < count()) answers_.confirm(position, chosen);
  }
}

void SittingFlow::screen_shown() {
  reviewing_ = false;
  shown_at_ = clock_();
}

bool SittingFlow::too_soon() const {
  // The bound is exclusive: with a limit of 300 ms, a press at 299 ms is too soon and one at 300
  // ms is not.
  return quick_click_.count() > 0 && clock_() - shown_at_ < quick_click_;
}

bool SittingFlow::previous() {
  if (position_ <= 0) return false;
  --position_;
  return true;
}

bool SittingFlow::next() {
  // This stops at the last question, so Next cannot end the questions. With none at all, 0 >= -1
  // holds and it returns false.
  if (position_ >= count() - 1) return false;
  ++position_;
  return true;
}

void SittingFlow::confirm(std::optional<int> chosen) {
  answers_.confirm(position_, chosen);
  // Confirming the last question takes position_ to count(), which makes on_question() false.
  ++position_;
}

bool SittingFlow::keep_choice(int chosen) {
  // Choosing the same option again stores nothing and reports no change.
  if (answers_.chosen(position_) == chosen) return false;
  answers_.confirm(position_, chosen);
  return true;
}

SittingFlow::Then SittingFlow::after_confirm(bool review_before_submit) {
  // A question reached from the review is one the candidate went back to.
  if (review_before_submit && reviewed_) return Then::kReview;
  // With 5 questions, position 3 moves on to 4, while at 4 the sitting goes to the review or is
  // over. Going to the review leaves position_ on a question, and submit() then ends it.
  if (position_ + 1 < count()) {
    ++position_;
    return Then::kNextQuestion;
  }
  if (review_before_submit) return Then::kReview;
  position_ = count();
  return Then::kOver;
}

bool SittingFlow::go_to(int position) {
  if (position < 0 || position >= count()) return false;
  // reviewed_ stays set, which is what sends the next after_confirm back to the review.
  position_ = position;
  return true;
}

bool SittingFlow::time_up() {
  // Once the questions are over, a late timer changes nothing and the sitting is not marked as
  // ended by time.
  if (!on_question()) return false;
  ended_by_time_ = true;
  position_ = count();
  return true;
}

bool SittingFlow::finish() {
  if (finished_) return false;
  finished_ = true;
  return true;
}
