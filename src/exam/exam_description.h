#pragma once

#include <map>
#include <optional>
#include <string>

// What an exam file says of its exam beyond the rules: its names, its intro
// and how its result is shown. Only an exam file sets these.
// The window's title and the intro's heading without an exam file's own.
inline constexpr const char* kStandardTitle = "Multiple Choice Quiz";
inline constexpr const char* kStandardWelcome = "Welcome to Veradune!";

enum class ShowAnswers { kAll, kScoreOnly };

struct ExamDescription {
  std::optional<std::string> title;              // the window's and the intro's
  std::optional<std::string> organisation;       // who sets the exam
  std::optional<std::string> intro;              // the intro's body, line breaks kept
  std::optional<std::string> certificate_title;  // the certificate's, if not the title
  std::optional<ShowAnswers> show_answers;
  std::optional<int> attempts;  // finished attempts a candidate may have; none: any
  // Asked on the intro of the exam published on a server; not part of the
  // exam's id, so that a new code for the same exam keeps its attempts' id.
  std::optional<std::string> access_code;
  // Published, whether its candidates sit by personal tickets (the default)
  // or by names typed; a desk's own exam is sat by name.
  std::optional<bool> tickets;
  // Every rule and text the exam file sets, as it sets them (the intro as
  // read, from its file too; no paths): what the exam's id is made of.
  std::map<std::string, std::string> rules;

  bool operator==(const ExamDescription&) const = default;
};
