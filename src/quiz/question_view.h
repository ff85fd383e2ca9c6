#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exam/sitting_flow.h"
#include "quiz/option_indicators.h"
#include "quiz/quiz_hooks.h"
#include "quiz/screen_kit.h"
#include "quiz/scrolling_area.h"
#include "tk/command.h"

// The question screen: the question's number, prompt and options, then
// Previous, Next, Review (in the exam screens) and Confirm. The option
// chosen lives in a Tcl variable of its own, made fresh for each question.
class QuestionView {
 public:
  // The commands its buttons run; review and chosen (an option clicked) may be empty.
  struct Commands {
    std::string previous, next, confirm, review, chosen;
  };

  QuestionView(const ScreenKit& kit, const QuizHooks& hooks, const SittingFlow& flow,
               ScrollingAreas& scrolling);
  ~QuestionView();
  QuestionView(const QuestionView&) = delete;
  QuestionView& operator=(const QuestionView&) = delete;

  // Draws the question on show below the title: no option chosen (or, in
  // the exam screens, the one kept), and the note under it, if any.
  void display(const Commands& commands, const std::optional<std::string>& note);
  // A question too tall for the tallest window the screen allows, drawn
  // again below the title: it scrolls, its buttons in a bar at the foot.
  void display_scrolling(const Commands& commands);
  // The screen is left: its variable and its scrolling bindings go.
  void leave();

  // The option chosen on screen, if any.
  std::optional<int> selected_option() const;
  // As a click on the option's button would (the answer keys).
  void choose_option(int index);
  // The option step places below (or above, for a negative step) the one
  // chosen, or the first (last) if none is, chosen and given the focus.
  void move_choice(int step);
  // Name of the selection variable of the question on show, if any.
  const std::optional<std::string>& var() const { return var_; }
  bool scrolls() const { return scrolls_; }

 private:
  void build(const std::string& body, const std::string& buttons, const Commands& commands);
  void leave_scrolling();
  void release_var();
  tk::Interp& tk() const { return kit_.tk; }
  int px(int standard) const { return kit_.px(standard); }

  const ScreenKit& kit_;
  const QuizHooks& hooks_;
  const SittingFlow& flow_;
  ScrollingAreas& scrolling_;
  std::optional<std::string> var_;
  // The variable's value when no option is chosen: no option's text.
  std::string nothing_chosen_;
  // The option buttons, in order, for the answer keys.
  std::vector<std::string> option_buttons_;
  OptionIndicators indicators_;
  bool scrolls_ = false;
};
