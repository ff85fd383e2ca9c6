#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "questions/question.h"

// What an attempt shuffles: nothing (the bank's order), its questions, the
// options of each question, or both.
enum class Shuffle { kNone, kQuestions, kOptions, kBoth };

// "questions", "options" or "both".
std::optional<Shuffle> shuffle_named(std::string_view name);

// The order one attempt shows: which questions of the bank, in what order,
// and each one's options in what order.
struct ShownOrder {
  std::vector<int> questions;             // bank positions, in the order shown
  std::vector<std::vector<int>> options;  // per question shown: its options' indices, as shown

  bool operator==(const ShownOrder&) const = default;
};

// The order for one attempt, all of it from seed, so the same seed gives the
// same order on any machine. With draw, that many questions are drawn
// without repetition and shown in random order.
ShownOrder make_order(std::span<const Question> bank, Shuffle shuffle, std::optional<int> draw,
                      std::uint64_t seed);

// The bank's own order: every question, every option, as written.
ShownOrder bank_order(std::span<const Question> bank);

// Copies of the questions as shown: in the order shown, their options too.
std::vector<Question> questions_as_shown(std::span<const Question> bank, const ShownOrder& order);

// A seed from the system's randomness (getrandom): two desks started at the
// same moment differ.
std::uint64_t random_seed();
