#pragma once

#include <string>
#include <string_view>

#include "questions/bank_check.h"
#include "questions/bank_error.h"
#include "questions/bank_format.h"
#include "questions/question_bank.h"

// A whole bank read from text in the given format and checked; throws
// BankError at the first thing wrong, a kind of question the exam cannot show
// included.
QuestionBank read_bank_text(std::string_view bytes, BankFormat format);

// The same from a file, which must be a readable regular file of at most
// 16 MiB; faults of the file itself are reported at line 1, column 1.
QuestionBank read_bank_file(const std::string& path, BankFormat format);

// How the exam reads its bank file.
struct BankReading {
  BankFormat format = BankFormat::gift;
  // Told by the file's name, not given: a ".txt" holding GIFT answer braces
  // is then GIFT (learning platforms name their GIFT exports .txt).
  bool format_from_name = false;
  // Leave out the questions of kinds the exam cannot show.
  bool skip_unsupported = false;
};
CheckedBank read_bank_file(const std::string& path, const BankReading& how);

// The bank as a file of the given format.
std::string write_bank(const QuestionBank& bank, BankFormat format);
