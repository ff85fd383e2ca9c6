#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "attempt/pass_mark.h"
#include "exam/answers.h"
#include "exam/exam_intro.h"
#include "exam/quiz_listener.h"
#include "exam/sitting_flow.h"
#include "questions/question.h"
#include "quiz/intro_view.h"
#include "quiz/question_view.h"
#include "quiz/quiz_hooks.h"
#include "quiz/result_view.h"
#include "quiz/review_view.h"
#include "quiz/screen_kit.h"
#include "quiz/scrolling_area.h"
#include "tk/command.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// The quiz: its state and its three screens (intro, question, result), all
// built in the main window. Every change of screen destroys widgets and
// creates new ones; nothing is hidden or disabled.
class QuizApp {
 public:
  // Builds the intro screen in master (normally "."). The bank must outlive
  // the app. The result screen writes its listing of prompts to listing_fd.
  QuizApp(tk::Interp& tk, std::string master, std::span<const Question> questions,
          int listing_fd = STDOUT_FILENO, QuizHooks hooks = {});
  ~QuizApp();
  QuizApp(const QuizApp&) = delete;
  QuizApp& operator=(const QuizApp&) = delete;

  void start_quiz();
  void clear_screen();
  void display_title();
  void display_question();
  void prev_question();
  void next_question();
  void check_answer();
  void display_review();
  void display_result();
  // The time is up: the exam ends as though Confirm had been pressed on the
  // last question; what was not confirmed has no answer. why: what the
  // result screen says ended it, when not the time limit.
  void time_up(std::optional<std::string> why = std::nullopt);
  // Replaces the line at the foot of the result screen (none: no line), as
  // when a save that ran off the event loop is done.
  void show_result_note(std::optional<std::string> note) { result_.show_note(std::move(note)); }
  // Takes up a sitting left unfinished: its questions as it showed them,
  // the answers it had confirmed, and the question it had on show.
  void resume(std::span<const Question> questions, const std::map<int, std::optional<int>>& answers,
              int on_show);
  // The time left, shown under the title of the question and review
  // screens from now on: in the warning colour from five minutes left, and
  // told to the listener at five minutes and at one.
  void show_time_left(std::chrono::seconds left);
  // The questions this sitting asks, given before it begins (from admit):
  // they must outlive the app.
  void take_questions(std::span<const Question> questions);
  // Why the exam cannot begin (or resume), told on the intro.
  void refuse_start(const std::string& line) { intro_.show_start_refusal(line); }
  // How the result is to be shown, when it was not known as the app was
  // made (the exam server out of reach until Start): the pass mark, and
  // whether the answer sheet is shown.
  void set_result_rules(std::optional<PassMark> pass_mark, bool answer_sheet) {
    hooks_.pass_mark = std::move(pass_mark);
    hooks_.answer_sheet = answer_sheet;
  }
  // The access code typed on the intro, if one is asked for.
  std::string access_code() const { return intro_.access_code(); }
  // An awaited result: the questions with their key (an option no answer
  // has, when the key is not to be shown), the answers as they were
  // counted, and the percentage and pass as they were worked out there;
  // the result screen is drawn again with them.
  using Worked = ResultView::Worked;
  void show_result(std::span<const Question> keyed,
                   const std::map<int, std::optional<int>>& counted, Worked worked);
  // A line under every question from now on (answers not being kept, say).
  void show_question_note(std::string line);
  // Whether the questions are on show: Start was pressed, no result yet.
  bool in_questions() const { return flow_.in_questions(); }

  // Path name of the main window all screens are built in.
  const std::string master;
  // 0-based position of the question shown; the question count once the quiz is over.
  int current_question_index() const { return flow_.position(); }
  // Puts the question at position on show at the next display_question
  // (the benchmarks draw one question after another).
  void move_to(int position) { flow_.go_to(position); }
  // What was confirmed on each question, and the score.
  const Answers& answers() const { return flow_.answers(); }
  // The title label most recently created; it may have been destroyed since.
  std::optional<std::string> title_label;
  // Name of the selection variable of the question screen on show, if any.
  const std::optional<std::string>& var() const { return question_.var(); }

 private:
  void display_intro();
  void begin_exam(const std::string& typed);
  void clear_below_title();
  void clear_for_next_screen();
  QuestionView::Commands question_commands() const;
  // A question taller than any window the screen allows.
  void display_question_scrolling();
  // The answer keys (answer_keys.cpp).
  void bind_answer_keys();
  void unbind_answer_keys();
  void answer_key(tk::Args args);
  std::optional<int> selected_option() const { return question_.selected_option(); }
  // The exam screens (exam_screens.cpp).
  void option_picked();
  void record_choice();
  void confirm_choice();
  void go_to_question(int position);
  void submit();
  void display_time_left();
  // Tells the listener what the screen on show holds.
  void announce_screen();
  std::string window_title() const { return hooks_.exam_title.value_or(kStandardTitle); }
  int px(int standard) const { return kit_.px(standard); }
  int wrap_length(int standard) const { return kit_.wrap_length(standard); }
  // Once the screen just built is laid out, grows the window if the screen
  // needs more room than it has (window_fit.cpp).
  void fit_window_to_screen();

  tk::Interp& tk_;
  QuizHooks hooks_;
  // Where the sitting stands; the screens draw it.
  SittingFlow flow_;
  ScreenKit kit_;
  ScrollingAreas scrolling_{tk_, master};
  IntroView intro_;
  QuestionView question_;
  ReviewView review_;
  // While Start is being admitted.
  bool admitting_ = false;
  // The line under each question, if any.
  std::optional<std::string> question_note_;
  // The time left as last shown, and the label that shows it.
  std::optional<std::chrono::seconds> time_left_;
  std::optional<std::string> time_label_;
  tk::IdleCall fit_window_{[this] { fit_window_to_screen(); }, tk_.raw()};

  // Tcl commands bound to the member functions above, deleted with the app.
  tk::Command start_quiz_command_;
  tk::Command prev_question_command_;
  tk::Command next_question_command_;
  tk::Command check_answer_command_;
  tk::Command answer_key_command_;
  tk::Command option_chosen_command_;
  tk::Command review_command_, submit_command_, go_to_command_;
  tk::IdleCall announce_{[this] { announce_screen(); }, tk_.raw()};
  ResultView result_;
};
