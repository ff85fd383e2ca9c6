#pragma once

#include <optional>
#include <string>
#include <vector>

#include "questions/question.h"

// Told what the quiz shows, once each screen has settled (read aloud, say).
// Every call is made on the event loop and must not block it.
class QuizListener {
 public:
  virtual ~QuizListener() = default;
  // The intro's texts, top to bottom, and whether it offers a resume.
  virtual void intro_shown(const std::vector<std::string>& texts, bool resume_offered) = 0;
  // Question number (1-based) of count; whether an answer was confirmed
  // for it, and which option (none: confirmed with nothing chosen).
  virtual void question_shown(int number, int count, const Question& question, bool confirmed,
                              std::optional<int> chosen) = 0;
  // The option now selected (0-based); also when asked to read it again.
  virtual void option_chosen(const Question& question, std::optional<int> option) = 0;
  virtual void confirmed() = 0;
  // Previous on the first question, or Next on the last.
  virtual void at_edge(bool first) = 0;
  // Minutes left of the time limit: five, then one.
  virtual void time_running_out(int minutes) { (void)minutes; }
  // The review before Submit: its lines, top to bottom.
  virtual void review_shown(const std::vector<std::string>& lines) { (void)lines; }
  // The result screen's lines, top to bottom, the note at its foot last.
  virtual void result_shown(const std::vector<std::string>& lines) = 0;
};
