#pragma once

#include <string>
#include <vector>

#include "exam/sitting_flow.h"
#include "quiz/screen_kit.h"

// The review before Submit: every question by number with its answer, each
// a way back to it; how many are unanswered; and Submit.
class ReviewView {
 public:
  ReviewView(const ScreenKit& kit, const SittingFlow& flow) : kit_(kit), flow_(flow) {}

  // Draws it below the title (and the time left): a question's button runs
  // go_to_command with its position, Submit runs submit_command.
  void display(const std::string& go_to_command, const std::string& submit_command);
  // Whether to submit: asked when questions are unanswered.
  bool submit_confirmed() const;
  // What the screen says, for the listener.
  std::vector<std::string> lines() const;

 private:
  std::string unanswered_line() const;

  const ScreenKit& kit_;
  const SittingFlow& flow_;
};
