#pragma once

#include <string_view>

#include "questions/bank_file.h"

// What must hold for any bytes given to a reader: it returns a bank or throws
// BankError, and a bank it returns comes back the same when written in its
// own format, and in JSON, and read again. False when that fails.
inline bool reads_and_round_trips(std::string_view bytes, BankFormat format) {
  QuestionBank bank;
  try {
    bank = read_bank_text(bytes, format);
  } catch (const BankError&) {
    return true;
  }
  try {
    return read_bank_text(write_bank(bank, format), format) == bank &&
           read_bank_text(write_bank(bank, BankFormat::json), BankFormat::json) == bank;
  } catch (const BankError&) {
    return false;  // what was written cannot be read back
  }
}
