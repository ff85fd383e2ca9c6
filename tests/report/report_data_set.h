#pragma once
// A small data set for the item-analysis report, worked by hand: the bank,
// and attempts at it as a store keeps them.
#include <numeric>
#include <string>
#include <vector>

#include "attempt/attempt.h"
#include "attempt/percent.h"
#include "records/sample_attempt.h"

namespace report_data_set {

// One question as the bank holds it: the first option is the right one.
struct Item {
  std::string prompt;
  std::vector<std::string> options;
};

inline const std::vector<Item> kBank = {
    {"Capital of France?", {"Paris", "Lyon", "Nice"}},
    {"2 + 2?", {"4", "3", "5"}},
    {"Colour of a clear sky?", {"Blue", "Red", "Green"}},
    {"Water is?", {"H2O", "CO2", "O2"}},
};

// Per attempt, the option index chosen for each question shown (0 is right,
// -1 none); questions not shown are left out of `shown`.
struct Sitting {
  std::vector<int> chosen;
  std::vector<int> shown{};  // bank positions; empty: every question in bank order
  std::string ended_by = "confirm";
};

// Worked by hand: scores 3 3 2 2 2 2 2 1 1 4 of 4 (the tenth is the best),
// percentages 75 75 50 50 50 50 50 25 25 100. Nobody picks "Green"; the
// weakest candidates get "Water is?" right and the strongest wrong.
inline const std::vector<Sitting> kWorked = {
    {{0, 0, 0, 1}},
    {{0, 0, 0, 1}},
    {{0, 0, 1, 2}},
    {{0, 1, 0, -1}},
    {{0, 1, 1, 0}},
    {{1, 0, 1, 0}},
    {{0, 2, 1, 0}},
    {{2, 1, 1, 0}},
    {{1, 2, 1, 0}},
    {{0, 0, 0, 0}},
    // Left unfinished with nothing right: not a measure of anyone.
    {{-1, -1, -1, -1}, {}, "abandoned"},
};

inline Attempt attempt_of(const Sitting& s, const std::string& bank_sha256, bool with_pass_mark) {
  Attempt a = sample_attempt("Candidate", 0, 0);
  a.bank_sha256 = bank_sha256;
  a.ended_by = s.ended_by;
  std::vector<int> shown = s.shown;
  if (shown.empty()) {
    shown.resize(s.chosen.size());
    std::iota(shown.begin(), shown.end(), 0);
  }
  a.score = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Item& item = kBank[static_cast<std::size_t>(shown[i])];
    AnswerRecord r;
    r.position = shown[i];
    r.shown_position = static_cast<int>(i);
    r.prompt = item.prompt;
    r.options_shown = item.options;
    r.correct = item.options[0];
    if (s.chosen[i] >= 0) r.chosen = item.options[static_cast<std::size_t>(s.chosen[i])];
    r.is_correct = s.chosen[i] == 0;
    a.score += r.is_correct ? 1 : 0;
    a.answers.push_back(r);
  }
  a.questions = static_cast<int>(shown.size());
  a.percent = format_percent(a.score, a.questions);
  if (with_pass_mark) {
    a.pass_mark = "50";
    a.passed = a.score * 100 >= 50 * a.questions;
  }
  return a;
}

}  // namespace report_data_set
