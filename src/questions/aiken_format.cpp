// Aiken: a question's lines, its options lettered "A." or "A)" in order, and
// an "ANSWER: X" line naming the right one.
#include <optional>

#include "questions/bank_formats.h"
#include "text/control_characters.h"
#include "text/utf8.h"

namespace {

struct Line {
  std::string_view text;  // without blanks at either end
  std::size_t offset;     // where the trimmed text starts in the source
};

// The letter of an option line ("B. text" or "B) text"), with its text.
std::optional<std::pair<char, std::string_view>> option_line(std::string_view line) {
  if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z' || (line[1] != '.' && line[1] != ')')) {
    return std::nullopt;
  }
  if (line.size() > 2 && line[2] != ' ' && line[2] != '\t') return std::nullopt;
  return std::pair{line[0], trim_blanks(line.substr(2))};
}

// The text after "ANSWER:", if the line is an answer line.
std::optional<std::string_view> answer_line(std::string_view line) {
  if (!line.starts_with("ANSWER:")) return std::nullopt;
  return trim_blanks(line.substr(7));
}

class AikenReader {
 public:
  explicit AikenReader(const BankSource& source) : source_(source) {}

  std::vector<ReadQuestion> read() {
    const std::string_view text = source_.text();
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view raw = text.substr(start, end - start);
      const std::string_view trimmed = trim_blanks(raw);
      if (!trimmed.empty()) {
        take({trimmed, start + static_cast<std::size_t>(trimmed.data() - raw.data())});
      }
      start = end + 1;
    }
    if (question_) fail(question_start_, "the question has no \"ANSWER:\" line");
    return std::move(questions_);
  }

 private:
  [[noreturn]] void fail(std::size_t offset, const std::string& what) const {
    throw BankError(source_.position(offset), what);
  }

  void take(const Line& line) {
    const auto answer = answer_line(line.text);
    const auto option = option_line(line.text);
    if (!question_) {
      if (answer) fail(line.offset, "\"ANSWER:\" with no question before it");
      if (option) fail(line.offset, "an option with no question before it");
      question_.emplace();
      question_start_ = line.offset;
      question_->prompt = std::string(line.text);
      question_->prompt_at = line.offset;
      return;
    }
    auto& q = *question_;
    if (answer) {
      if (q.options.empty()) fail(line.offset, "\"ANSWER:\" before any option");
      const std::string_view letter = *answer;
      if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
        fail(line.offset, "\"ANSWER:\" must be followed by one capital letter");
      }
      const auto index = static_cast<std::size_t>(letter[0] - 'A');
      if (index < q.options.size()) q.right.push_back(index);
      q.answer_at = line.offset;
      questions_.push_back(std::move(q));
      question_.reset();
      return;
    }
    if (option) {
      const char expected = static_cast<char>('A' + q.options.size());
      if (option->first != expected) {
        fail(line.offset, std::string("expected option ") + expected + ", not " + option->first);
      }
      q.options.emplace_back(option->second);
      q.option_at.push_back(line.offset);
      return;
    }
    if (!q.options.empty()) fail(line.offset, "expected the next option or \"ANSWER:\"");
    q.prompt += '\n';
    q.prompt += line.text;
  }

  const BankSource& source_;
  std::vector<ReadQuestion> questions_;
  std::optional<ReadQuestion> question_;
  std::size_t question_start_ = 0;
};

}  // namespace

std::vector<ReadQuestion> read_aiken(const BankSource& source) {
  return AikenReader(source).read();
}

std::string write_aiken(const QuestionBank& bank) {
  std::string out;
  // A first prompt that begins with U+FEFF would be taken for a byte-order
  // mark and dropped; a mark of our own in front keeps it.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (!bank.empty() && trim_blanks(bank.front().prompt).starts_with(kByteOrderMark)) {
    out += kByteOrderMark;
  }
  for (std::size_t n = 0; n < bank.size(); ++n) {
    const Question& q = bank[n];
    if (n > 0) out += '\n';
    out += trim_blanks(q.prompt);
    out += '\n';
    char answer = 'A';
    for (std::size_t i = 0; i < q.options.size(); ++i) {
      const char letter = static_cast<char>('A' + i);
      out += letter;
      out += ". ";
      out += one_line(q.options[i]);  // Aiken options are one line each
      out += '\n';
      if (q.options[i] == q.answer) answer = letter;
    }
    out += "ANSWER: ";
    out += answer;
    out += '\n';
  }
  return out;
}
