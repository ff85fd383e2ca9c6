#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "questions/bank_source.h"
#include "questions/question_bank.h"

// The limits every bank is held to, whatever its format.
inline constexpr std::size_t kMaxQuestions = 1000;
inline constexpr std::size_t kMinOptions = 2;
inline constexpr std::size_t kMaxOptions = 10;
inline constexpr std::size_t kMaxTextCharacters = 4000;
inline constexpr std::size_t kMaxBankBytes = 16 * 1024 * 1024;

// One question as a reader found it, before it is checked, with where its
// parts begin in the source's text (offsets: a line and column is worked
// out only for a fault, as that costs a pass over the line).
struct ReadQuestion {
  std::string prompt;
  std::size_t prompt_at = 0;
  std::vector<std::string> options;
  std::vector<std::size_t> option_at;
  std::vector<std::size_t> right;  // the options marked right
  std::size_t answer_at = 0;
  // A kind of question the exam cannot show ("an essay question"), and
  // where the reader saw it; empty for one it can.
  std::string unsupported;
  std::size_t unsupported_at = 0;
};

// A question left out of a mixed bank: where, and what kind it was.
struct SkippedQuestion {
  TextPosition at;
  std::string kind;
};

struct CheckedBank {
  QuestionBank bank;
  std::vector<SkippedQuestion> skipped;
};

// The bank the read questions make, or a BankError for the first that breaks
// a rule. A question of a kind the exam cannot show refuses the bank too,
// and so does a faulty question (an empty option, two equal ones), unless
// skip_unsupported leaves it out, with its place and reason; a fault of the
// file itself (broken braces or XML, bytes that are not UTF-8, too many
// questions, none left) is never skipped.
CheckedBank check_bank(std::vector<ReadQuestion> read, const BankSource& source,
                       bool skip_unsupported);
