#pragma once

#include <string>
#include <string_view>

#include "questions/bank_error.h"
#include "questions/bank_format.h"
#include "questions/question_bank.h"

// A whole bank read from text in the given format and checked; throws
// BankError at the first thing wrong.
QuestionBank read_bank_text(std::string_view bytes, BankFormat format);

// The same from a file, which must be a readable regular file of at most
// 16 MiB; faults of the file itself are reported at line 1, column 1.
QuestionBank read_bank_file(const std::string& path, BankFormat format);

// A ".txt" bank whose format was not given: GIFT when it holds GIFT answer
// braces (learning platforms name their GIFT exports .txt), else Aiken.
QuestionBank read_txt_bank_file(const std::string& path);

// The bank as a file of the given format.
std::string write_bank(const QuestionBank& bank, BankFormat format);
