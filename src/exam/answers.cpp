/*
 * Keeps confirmed choices by position and scores them by comparing the chosen option's text with
 * the question's answer.
 */
#include "exam/answers.h"

#include <algorithm>

void Answers::confirm(int position, std::optional<int> option) {
  given_[position] = option;
}

std::optional<int> Answers::chosen(int position) const {
  const auto found = given_.find(position);
  // None covers both a position never confirmed and one confirmed with nothing chosen; confirmed
  // tells them apart.
  return found == given_.end() ? std::nullopt : found->second;
}

std::optional<std::string_view> Answers::chosen_text(int position) const {
  const auto option = chosen(position);
  if (!option) return std::nullopt;
  return shown_[static_cast<std::size_t>(position)].options[static_cast<std::size_t>(*option)];
}

bool Answers::is_right(int position) const {
  const auto text = chosen_text(position);
  // Nothing chosen is never right.
  return text && *text == shown_[static_cast<std::size_t>(position)].answer;
}

int Answers::score() const {
  return static_cast<int>(
      std::ranges::count_if(given_, [this](const auto& entry) { return is_right(entry.first); }));
}
