#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "exam/answers.h"
#include "questions/question.h"

// The sitting's flow, apart from any screen: the questions it asks, which
// one is on show, what was confirmed, whether the review or the result has
// come, and a press on a screen just shown ignored. The screens read it
// and forward each press to it; it knows nothing of the toolkit.
class SittingFlow {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // questions must outlive the flow. A press within quick_click of a
  // screen being shown is too soon (zero: never); clock tells the time.
  explicit SittingFlow(std::span<const Question> questions,
                       std::chrono::milliseconds quick_click = {}, Clock clock = {});

  std::span<const Question> questions() const { return questions_; }
  int count() const { return static_cast<int>(questions_.size()); }
  // The question on show, 0-based; count() once the questions are over.
  int position() const { return position_; }
  bool on_question() const { return position_ < count(); }
  const Question& question() const { return questions_[static_cast<std::size_t>(position_)]; }
  const Answers& answers() const { return answers_; }
  int unanswered() const;

  bool started() const { return started_; }
  bool reviewing() const { return reviewing_; }
  bool finished() const { return finished_; }
  bool ended_by_time() const { return ended_by_time_; }
  // Start was pressed and the result has not come.
  bool in_questions() const { return started_ && !finished_; }

  // Back at the intro: the first question, nothing confirmed.
  void reset();
  // The questions, given before the sitting begins; nothing confirmed.
  void take_questions(std::span<const Question> questions);
  void start() { started_ = true; }
  // A sitting taken up again: its questions, what it had confirmed (by
  // position shown), and the question it had on show.
  void resume(std::span<const Question> questions, const std::map<int, std::optional<int>>& answers,
              int on_show);
  // The questions with their key and the answers as they were counted
  // elsewhere (a server), for the result.
  void take_counted(std::span<const Question> keyed,
                    const std::map<int, std::optional<int>>& counted);

  // A screen was shown: a press is too soon for a moment from now.
  void screen_shown();
  bool too_soon() const;
  void review_shown() { reviewing_ = reviewed_ = true; }

  // Previous and Next: whether the question on show changed (not at the
  // first or the last).
  bool previous();
  bool next();
  // Confirm on the question on show, with the option chosen (or none): a
  // later confirmation replaces an earlier one; on to the next position.
  void confirm(std::optional<int> chosen);
  // A choice that is the answer as it is made (the exam screens): whether
  // it changed what was kept.
  bool keep_choice(int chosen);
  // After a kept choice's Confirm: where the sitting goes (once the review
  // has been shown, back to it).
  enum class Then { kNextQuestion, kReview, kOver };
  Then after_confirm(bool review_before_submit);
  // From the review: to a question, or Submit.
  bool go_to(int position);
  void submit() { position_ = count(); }
  // The time limit ended the sitting: whether it was still under way.
  bool time_up();
  // The result screen came: whether for the first time.
  bool finish();

 private:
  // Answers by position; those outside the questions are dropped.
  void confirm_each(const std::map<int, std::optional<int>>& answers);

  std::span<const Question> questions_;
  Answers answers_;
  std::chrono::milliseconds quick_click_;
  Clock clock_;
  int position_ = 0;
  bool started_ = false;
  bool reviewing_ = false;
  bool reviewed_ = false;
  bool finished_ = false;
  bool ended_by_time_ = false;
  std::chrono::steady_clock::time_point shown_at_{};
};
