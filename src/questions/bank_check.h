#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "questions/bank_error.h"
#include "questions/question_bank.h"

// The limits every bank is held to, whatever its format.
inline constexpr std::size_t kMaxQuestions = 1000;
inline constexpr std::size_t kMinOptions = 2;
inline constexpr std::size_t kMaxOptions = 10;
inline constexpr std::size_t kMaxTextCharacters = 4000;
inline constexpr std::size_t kMaxBankBytes = 16 * 1024 * 1024;

// One question as a reader found it, with where its parts stand in the file,
// before it is checked.
struct ReadQuestion {
  std::string prompt;
  TextPosition prompt_at;
  std::vector<std::string> options;
  std::vector<TextPosition> option_at;
  std::vector<std::size_t> right;  // the options marked right
  TextPosition answer_at;
};

// The bank the read questions make, or a BankError for the first that breaks
// a rule.
QuestionBank check_bank(std::vector<ReadQuestion> read, TextPosition end_of_file);
