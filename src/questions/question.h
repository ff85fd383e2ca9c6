#pragma once

#include <string>
#include <utility>
#include <vector>

// One multiple-choice question. The correct option is identified by its text,
// never by its position among the options.
struct Question {
  Question(std::string prompt, std::vector<std::string> options, std::string answer)
      : prompt(std::move(prompt)), options(std::move(options)), answer(std::move(answer)) {}

  bool operator==(const Question&) const = default;

  std::string prompt;
  std::vector<std::string> options;
  std::string answer;
};
