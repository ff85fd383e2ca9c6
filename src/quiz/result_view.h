#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exam/sitting_flow.h"
#include "quiz/listing_output.h"
#include "quiz/quiz_hooks.h"
#include "quiz/screen_kit.h"
#include "quiz/scrolling_area.h"
#include "tk/command.h"
#include "tk/event_calls.h"

// The result screen: the score (or, while the result is awaited elsewhere,
// that the exam has ended), the line of a time limit that ended it, Next
// candidate, the line at the foot, and the answer sheet that scrolls. The
// prompts go to the listing's output as the screen is first drawn.
class ResultView {
 public:
  // The percentage and pass as worked out where the attempt was marked.
  struct Worked {
    std::string percent;
    std::optional<bool> passed;
  };
  // On the result screen only the answer sheet's heading needs room: the
  // sheet's canvas shrinks to what is left and scrolls.
  struct SheetRoom {
    std::string canvas, heading, body;
  };

  // refit and announce are scheduled when the screen has changed.
  ResultView(const ScreenKit& kit, const QuizHooks& hooks, const SittingFlow& flow,
             ScrollingAreas& scrolling, int listing_fd, tk::IdleCall& refit,
             tk::IdleCall& announce);

  // Draws the screen in the cleared main window; timed: the time left was
  // in view.
  void display(bool timed);
  // The line at the foot (none: no line), as the screen is next drawn.
  void set_note(std::optional<std::string> note) { note_ = std::move(note); }
  // What ended the sitting before its Submit, said in place of "Time is up"
  // (the invigilator, say), shown whether or not the time was in view.
  void set_end_line(std::string line) { end_line_ = std::move(line); }
  // Replaces that line on the screen too, once it is drawn.
  void show_note(std::optional<std::string> note);
  // The awaited result came: its figures, and the prompts already listed.
  void take_worked(Worked worked) { worked_ = std::move(worked); }
  void prompts_listed() { listed_ = true; }
  // What the screen says, for the listener, with the line at the foot as it stands.
  std::vector<std::string> lines() const;
  const std::optional<SheetRoom>& sheet_room() const { return sheet_room_; }

 private:
  void display_submitted();
  void display_score();
  void display_next_candidate();
  void display_answer_sheet();
  void display_sheet_entry(const std::string& sheet, int number);
  // The label of the line at the foot, not yet packed.
  std::string make_note_label();
  tk::Interp& tk() const { return kit_.tk; }
  const std::string& master() const { return kit_.master; }
  int px(int standard) const { return kit_.px(standard); }

  const ScreenKit& kit_;
  const QuizHooks& hooks_;
  const SittingFlow& flow_;
  ScrollingAreas& scrolling_;
  ListingOutput listing_out_;
  tk::IdleCall& refit_;
  tk::IdleCall& announce_;
  std::optional<std::string> note_;
  std::optional<std::string> end_line_;
  bool listed_ = false;
  std::optional<Worked> worked_;
  // The label showing the note, if any, and the answer sheet's frame it is packed before.
  std::optional<std::string> note_label_;
  std::string sheet_container_;
  std::optional<SheetRoom> sheet_room_;
  // What the screen says but the note (it may change).
  std::vector<std::string> lines_;
  tk::Command next_candidate_command_;
};
