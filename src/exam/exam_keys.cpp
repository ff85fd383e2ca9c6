/*
 * Checks the values of an exam file's own keys and stores them in an ExamDescription. set_exam_key
 * picks a helper by key; the helper returns a fault text, or nothing once the field is set. Fields
 * are assigned after the checks pass, so a refused value leaves the earlier one in place.
 * is_exam_key and exam_key_list read one key table, which set_exam_key does not consult.
 */
#include "exam/exam_keys.h"

#include <charconv>

#include "files/regular_file.h"
#include "questions/bank_source.h"
#include "text/control_characters.h"
#include "text/utf8.h"

namespace {

using Fault = std::optional<std::string>;

// Names go on one line of a screen, a certificate and a record.
constexpr std::size_t kMaxNameCharacters = 200;
// An intro is a screenful, not a document.
constexpr std::size_t kMaxIntroBytes = 8 * 1024;

// Keep in step with the branches of set_exam_key: a key listed here without a branch there would
// be recognised, then refused as not a key of an exam file.
constexpr std::string_view kKeys[] = {"title",      "organisation",      "intro",
                                      "intro-file", "certificate-title", "show-answers",
                                      "attempts",   "access-code",       "tickets"};

Fault name_value(std::optional<std::string>& field, const std::string& value) {
  if (value.empty()) return "needs a value";
  if (character_count(value) > kMaxNameCharacters) {
    return "is longer than " + std::to_string(kMaxNameCharacters) + " characters";
  }
  if (has_control_or_line_break(value)) return "holds a control character or a line break";
  field = value;
  return std::nullopt;
}

// Line breaks and tabs are the intro's own; any other control character is not text.
Fault intro_value(std::optional<std::string>& field, const std::string& value) {
  if (value.empty()) return "needs a value";
  if (value.size() > kMaxIntroBytes) {
    return "is longer than " + std::to_string(kMaxIntroBytes) + " bytes";
  }
  // The shared check refuses line breaks, so it runs on a copy with breaks and tabs blanked; the
  // field gets the value unaltered.
  std::string without_breaks = value;
  for (char& c : without_breaks) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  if (has_control_or_line_break(without_breaks)) return "holds a control character";
  field = value;
  return std::nullopt;
}

Fault intro_file_value(std::optional<std::string>& field, const std::string& value,
                       const std::string& folder) {
  if (value.empty()) return "needs a value";
  // "intro.txt" with folder "/srv/exams" becomes "/srv/exams/intro.txt"; an absolute path or an
  // empty folder leaves the value as written.
  const std::string path = value.starts_with('/') || folder.empty() ? value : folder + "/" + value;
  std::string bytes;
  try {
    bytes = read_regular_file(path, kMaxIntroBytes);
  } catch (const FileFault& e) {
    return ": " + path + ": " + e.what();
  }
  try {
    const BankSource text(bytes);  // UTF-8, no byte-order mark, LF line ends
    // The text goes through the same limits as a typed intro. Refusals from there are returned,
    // not thrown, so the catch below does not reword them.
    return intro_value(field, std::string(trim_blanks(text.text())));
  } catch (const std::exception&) {
    return ": " + path + " is not UTF-8 text";
  }
}

Fault attempts_value(std::optional<int>& field, const std::string& value) {
  int number = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  // "3" passes; "03" fails on the leading zero, "3x" because stop is short of the end, "-3" on the
  // lower bound. The empty test comes first so that value[0] has a character to read.
  if (value.empty() || value[0] == '0' || error != std::errc() || stop != end || number < 1 ||
      number > 1000) {
    return "needs a number of attempts from 1 to 1000, not '" + value + "'";
  }
  field = number;
  return std::nullopt;
}

// One of two named values: "needs all or score-only, not 'x'" otherwise.
template <class Value>
Fault one_of(std::optional<Value>& field, const std::string& value,
             const std::pair<const char*, Value> (&names)[2]) {
  for (const auto& [name, named] : names) {
    if (value == name) {
      field = named;
      return std::nullopt;
    }
  }
  return std::string("needs ") + names[0].first + " or " + names[1].first + ", not '" + value + "'";
}

}  // namespace

bool is_exam_key(std::string_view key) {
  for (const auto k : kKeys) {
    if (k == key) return true;
  }
  return false;
}

std::string exam_key_list() {
  std::string list;
  // No separator goes before the first key.
  for (const auto k : kKeys) list += (list.empty() ? "" : ", ") + std::string(k);
  return list;
}

Fault set_exam_key(ExamDescription& exam, std::string_view key, const std::string& value,
                   const std::string& folder) {
  if (key == "title") return name_value(exam.title, value);
  if (key == "organisation") return name_value(exam.organisation, value);
  if (key == "certificate-title") return name_value(exam.certificate_title, value);
  if (key == "intro") return intro_value(exam.intro, value);
  if (key == "intro-file") return intro_file_value(exam.intro, value, folder);
  if (key == "attempts") return attempts_value(exam.attempts, value);
  if (key == "access-code") {
    // Guesses are counted on the server; a short code would still fall to
    // a room of desks guessing together.
    if (character_count(value) < 6 || character_count(value) > 64) {
      return "needs from 6 to 64 characters";
    }
    // The length is already within 6 to 64 here, so name_value adds the test for control
    // characters and line breaks.
    return name_value(exam.access_code, value);
  }
  if (key == "show-answers") {
    return one_of(exam.show_answers, value,
                  {{"all", ShowAnswers::kAll}, {"score-only", ShowAnswers::kScoreOnly}});
  }
  if (key == "tickets") {
    return one_of(exam.tickets, value, {{"yes", true}, {"no", false}});
  }
  return "is not a key of an exam file";
}
