#include "questions/bank_file.h"

#include "files/regular_file.h"
#include "questions/bank_formats.h"

namespace {

std::string read_whole_file(const std::string& path) {
  try {
    return read_regular_file(path, kMaxBankBytes);
  } catch (const FileFault& e) {
    // Faults of the file itself are placed at its start.
    throw BankError({1, 1}, e.kind() == FileFault::Kind::folder
                                ? "a folder, not a question bank file"
                                : std::string(e.what()));
  }
}

}  // namespace

QuestionBank read_bank_text(std::string_view bytes, BankFormat format) {
  const BankSource source(bytes);
  std::vector<ReadQuestion> read;
  switch (format) {
    case BankFormat::gift:
      read = read_gift(source);
      break;
    case BankFormat::aiken:
      try {
        read = read_aiken(source);
      } catch (const BankError& e) {
        if (!looks_like_gift(source.text())) throw;
        throw BankError(e.at(), std::string(e.what()) +
                                    "; the file holds GIFT answer braces: give --bank-format gift");
      }
      break;
    case BankFormat::json:
      read = read_json(source);
      break;
  }
  return check_bank(std::move(read), source);
}

QuestionBank read_bank_file(const std::string& path, BankFormat format) {
  return read_bank_text(read_whole_file(path), format);
}

QuestionBank read_txt_bank_file(const std::string& path) {
  const std::string bytes = read_whole_file(path);
  return read_bank_text(bytes, looks_like_gift(bytes) ? BankFormat::gift : BankFormat::aiken);
}

std::string write_bank(const QuestionBank& bank, BankFormat format) {
  switch (format) {
    case BankFormat::gift:
      return write_gift(bank);
    case BankFormat::aiken:
      return write_aiken(bank);
    case BankFormat::json:
      break;
  }
  return write_json(bank);
}
