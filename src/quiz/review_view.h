#pragma once

#include <string>
#include <vector>

#include "exam/sitting_flow.h"
#include "quiz/screen_kit.h"
#include "quiz/scrolling_area.h"
#include "tk/command.h"

// The review before Submit: every question by number with its answer, each
// a way back to it; how many are unanswered; and Submit.
class ReviewView {
 public:
  ReviewView(const ScreenKit& kit, const SittingFlow& flow, ScrollingAreas& scrolling);

  // Draws it below the title (and the time left): a question's button runs
  // go_to_command with its position, Submit runs submit_command.
  void display(const std::string& go_to_command, const std::string& submit_command);
  // Whether to submit: asked when questions are unanswered.
  bool submit_confirmed() const;
  // What the screen says, for the listener.
  std::vector<std::string> lines() const;

 private:
  std::string unanswered_line() const;
  void size_canvas(const std::string& canvas, const std::string& list);
  void fit_canvas(tk::Args args);
  void scrolled(tk::Args args);

  const ScreenKit& kit_;
  const SittingFlow& flow_;
  ScrollingAreas& scrolling_;
  tk::Command fit_command_, scrolled_command_;
};
