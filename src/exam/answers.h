#pragma once

#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "questions/question.h"

// The answers given in one sitting, by position as shown. A question is
// answered once Confirm is pressed on it: with the option chosen, held as
// its index among the options as shown, or with nothing chosen. Never as a
// text, since an option may read "None" or "No answer". The desk's score is
// worked out here; the stores check it again, and an exam from the server is
// marked there.
class Answers {
 public:
  explicit Answers(std::span<const Question> shown) : shown_(shown) {}

  // Confirm on the question at position; a later one replaces an earlier one.
  void confirm(int position, std::optional<int> option);
  void clear() { given_.clear(); }

  bool confirmed(int position) const { return given_.contains(position); }
  // The option chosen at a confirmed position, if one was.
  std::optional<int> chosen(int position) const;
  std::optional<std::string_view> chosen_text(int position) const;
  bool is_right(int position) const;
  // Questions whose confirmed option is their right one.
  int score() const;
  // Every confirmed position, with what was chosen there.
  const std::map<int, std::optional<int>>& given() const { return given_; }

 private:
  std::span<const Question> shown_;
  std::map<int, std::optional<int>> given_;
};
