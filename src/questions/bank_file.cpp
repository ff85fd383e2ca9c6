/*
 * Takes a bank from a path or bytes to checked questions, and writes one back as text. Reading has
 * a fixed order: BankSource validates the bytes, one format's reader collects the questions, and
 * check_bank applies the common limits. The reader and the check share one source, so offsets
 * found by the first give correct positions in the second.
 */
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

CheckedBank read_bank(std::string_view bytes, BankFormat format, bool skip_unsupported) {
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
        // Braces are looked for only after Aiken reading has failed, so a bank that reads as Aiken
        // may contain them. The original position is kept and only the message grows.
        if (!looks_like_gift(source.text())) throw;
        throw BankError(e.at(), std::string(e.what()) +
                                    "; the file holds GIFT answer braces: give --bank-format gift");
      }
      break;
    case BankFormat::json:
      read = read_json(source);
      break;
    case BankFormat::moodlexml:
      read = read_moodle_xml(source);
      break;
  }
  return check_bank(std::move(read), source, skip_unsupported);
}

}  // namespace

QuestionBank read_bank_text(std::string_view bytes, BankFormat format) {
  // Without skipping, a question that cannot be used throws, so the dropped skipped list is empty.
  return read_bank(bytes, format, false).bank;
}

QuestionBank read_bank_file(const std::string& path, BankFormat format) {
  return read_bank_text(read_whole_file(path), format);
}

CheckedBank read_bank_file(const std::string& path, const BankReading& how) {
  const std::string bytes = read_whole_file(path);
  BankFormat format = how.format;
  // A format given explicitly is never changed. This test sees the raw bytes, before BankSource
  // has validated them.
  if (how.format_from_name && format == BankFormat::aiken && looks_like_gift(bytes)) {
    format = BankFormat::gift;
  }
  return read_bank(bytes, format, how.skip_unsupported);
}

std::string write_bank(const QuestionBank& bank, BankFormat format) {
  switch (format) {
    case BankFormat::gift:
      return write_gift(bank);
    case BankFormat::aiken:
      return write_aiken(bank);
    case BankFormat::moodlexml:
      return write_moodle_xml(bank);
    case BankFormat::json:
      // JSON leaves the switch for the return below it.
      break;
  }
  return write_json(bank);
}
