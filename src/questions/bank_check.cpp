/*
 * Turns the questions a reader collected into the final bank, in file order, and either stops at a
 * broken rule or sets the question aside. One function checks a single text, the next a whole
 * question, and check_bank runs over them all. Faults in a question travel as BankError, which is
 * what lets check_bank catch one and record it as skipped.
 */
#include "questions/bank_check.h"

#include "text/utf8.h"

namespace {

// Faults are placed by offset: a line and column is worked out only when
// there is one to report.
void check_text(const std::string& text, std::size_t offset, const BankSource& source,
                const char* what) {
  const auto at = [&] { return source.position(offset); };
  // Blanks are trimmed for this test only; the text itself is kept as read.
  if (trim_blanks(text).empty()) throw BankError(at(), std::string("empty ") + what);
  // PostgreSQL text and the toolkit's strings cannot hold it, so an attempt
  // at such a question could never be kept.
  if (text.find('\0') != std::string::npos) {
    throw BankError(at(), std::string("a NUL character in the ") + what);
  }
  // The limit is on characters, not bytes: 4000 two-byte letters take 8000 bytes and still pass.
  const std::size_t characters = character_count(text);
  if (characters > kMaxTextCharacters) {
    throw BankError(at(), std::string("the ") + what + " has " + std::to_string(characters) +
                              " characters; at most " + std::to_string(kMaxTextCharacters) +
                              " are allowed");
  }
}

// Moves the prompt and options out of q on success, so q must not be read afterwards. Needs
// option_at to hold one offset for each option, as both are indexed with the same i.
Question check_question(ReadQuestion& q, const BankSource& source) {
  const auto at = [&](std::size_t offset) { return source.position(offset); };
  check_text(q.prompt, q.prompt_at, source, "prompt");
  const std::size_t count = q.options.size();
  if (count < kMinOptions || count > kMaxOptions) {
    throw BankError(at(q.prompt_at), "the question has " + std::to_string(count) +
                                         (count == 1 ? " option" : " options") + "; it needs " +
                                         std::to_string(kMinOptions) + " to " +
                                         std::to_string(kMaxOptions));
  }
  for (std::size_t i = 0; i < count; ++i) {
    check_text(q.options[i], q.option_at[i], source, "option");
    // Compares with earlier options only, so the later of two equal ones is reported: for "a",
    // "b", "a" the match is i = 2, j = 0, and the message says option 3 is the same as option 1.
    for (std::size_t j = 0; j < i; ++j) {
      if (q.options[j] == q.options[i]) {
        throw BankError(at(q.option_at[i]), "option " + std::to_string(i + 1) +
                                                " is the same as option " + std::to_string(j + 1));
      }
    }
  }
  // The Aiken reader leaves this empty when the letter has no option: "ANSWER: D" after three
  // options gives index 3, which is not below 3.
  if (q.right.empty()) throw BankError(at(q.answer_at), "no right option");
  if (q.right.size() > 1) throw BankError(at(q.answer_at), "more than one right option");
  // Copied before the options are moved away. A question keeps its answer as text, which names a
  // single option because equal ones were refused above.
  std::string answer = q.options.at(q.right.front());
  return Question(std::move(q.prompt), std::move(q.options), std::move(answer));
}

}  // namespace

CheckedBank check_bank(std::vector<ReadQuestion> read, const BankSource& source,
                       bool skip_unsupported) {
  CheckedBank checked;
  for (auto& q : read) {
    if (!q.unsupported.empty()) {
      if (!skip_unsupported) {
        throw BankError(source.position(q.unsupported_at),
                        q.unsupported +
                            ", which this exam cannot show (--skip-unsupported leaves such "
                            "questions out)");
      }
      checked.skipped.push_back({source.position(q.unsupported_at), std::move(q.unsupported)});
      continue;
    }
    // Stands outside the try, so skipping cannot get past it. Skipped questions do not count: once
    // 1000 are accepted, the next supported one ends the reading, faulty or not.
    if (checked.bank.size() == kMaxQuestions) {
      throw BankError(source.position(q.prompt_at),
                      "more than " + std::to_string(kMaxQuestions) + " questions");
    }
    try {
      checked.bank.push_back(check_question(q, source));
    } catch (const BankError& e) {
      // One faulty question of a mixed export need not cost the rest.
      if (!skip_unsupported) throw;
      checked.skipped.push_back({e.at(), e.what()});
    }
  }
  if (checked.bank.empty()) {
    const TextPosition end = source.position(source.text().size());
    if (checked.skipped.empty()) throw BankError(end, "no questions");
    throw BankError(end, "no questions this exam can show (" +
                             std::to_string(checked.skipped.size()) + " skipped)");
  }
  return checked;
}
