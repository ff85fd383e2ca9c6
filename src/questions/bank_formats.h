#pragma once
// Each format's reader (what the file says, before the common checks) and
// writer.
#include <string>
#include <vector>

#include "questions/bank_check.h"
#include "questions/bank_source.h"

// Whether the text holds GIFT answer braces ({...} not escaped): a ".txt"
// file exported by a learning platform is GIFT, not Aiken.
bool looks_like_gift(std::string_view text);
std::vector<ReadQuestion> read_gift(const BankSource& source);
std::vector<ReadQuestion> read_aiken(const BankSource& source);
std::vector<ReadQuestion> read_json(const BankSource& source);
std::vector<ReadQuestion> read_moodle_xml(const BankSource& source);

std::string write_gift(const QuestionBank& bank);
std::string write_aiken(const QuestionBank& bank);
std::string write_json(const QuestionBank& bank);
std::string write_moodle_xml(const QuestionBank& bank);
