#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quiz/quiz_hooks.h"
#include "quiz/screen_kit.h"
#include "tk/command.h"
#include "tk/event_calls.h"

// The intro screen: the welcome, the exam's message, and what starts the
// exam (the name and the access code asked for, a sitting left unfinished
// offered). What Start does is the app's: the view reads what was typed.
class IntroView {
 public:
  // refit: the window fitted again to what the screen now asks for.
  IntroView(const ScreenKit& kit, const QuizHooks& hooks, tk::IdleCall& refit)
      : kit_(kit), hooks_(hooks), refit_(refit) {}

  // Draws the screen in the main window; Start (and Start a new exam) run
  // start_command.
  void display(int question_count, const std::string& start_command);
  // The name typed (empty when none is asked for), unless a name was asked
  // for and none that can be kept was typed: then the screen says why.
  std::optional<std::string> accepted_candidate_name();
  // Why the exam cannot begin (or resume).
  void show_start_refusal(const std::string& line);
  // Resume pressed (or Return on the intro): the sitting left unfinished
  // goes on, when the name typed (if one is asked) is its own.
  void resume_offered();
  // The access code typed, if one is asked for.
  std::string access_code() const;
  // What the screen says, for the listener.
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  void display_name_entry();
  void display_access_code_entry();
  void display_resume_offer(const std::string& start_command);
  void say_under_entries(const std::string& line);

  const ScreenKit& kit_;
  const QuizHooks& hooks_;
  tk::IdleCall& refit_;
  // The name entry, the code entry, and the line under them (packed once it
  // has something to say), when asked for.
  std::optional<std::string> name_entry_, code_entry_, name_message_;
  std::string last_entry_row_;
  // The line under Start that says why not.
  std::optional<std::string> start_refusal_;
  std::vector<std::string> texts_;
  tk::Command resume_command_;
};
