#pragma once

#include <optional>
#include <string>

#include "attempt/pass_mark.h"
#include "exam/exam_description.h"

// The intro of an exam an exam file describes: what this attempt will be,
// told truthfully (its questions, its time, its pass mark, its certificate,
// whose it is), and the start button's real label.
struct ExamIntro {
  std::string heading;
  std::string message;
  std::string start_label;

  bool operator==(const ExamIntro&) const = default;
};

struct IntroFacts {
  std::optional<std::string> title;  // the exam's; none: the standard welcome
  std::optional<std::string> text;   // the organisation's own intro
  int questions = 0;                 // this attempt asks
  std::optional<int> minutes;        // the time limit
  std::optional<PassMark> pass_mark;
  bool certificate = false;
  std::optional<std::string> candidate;  // when known before the intro
};

ExamIntro exam_intro(const IntroFacts& facts);
