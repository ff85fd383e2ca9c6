// Moodle XML, the learning platform's own full export. The XML is taken
// apart by the markup module; here the platform's import rules decide what
// each question is: single-answer multiple choice and true/false are shown,
// every other kind is named.
#include <nlohmann/json.hpp>

#include "markup/markup.h"
#include "questions/bank_formats.h"
#include "questions/credit.h"
#include "questions/text_format.h"
#include "text/utf8.h"

namespace {

using json = nlohmann::json;

// The platform's names of its text formats; one it does not know it reads
// as HTML.
TextFormat format_named(const std::string& name) {
  const std::string_view trimmed = trim_blanks(name);
  if (trimmed == "moodle_auto_format") return TextFormat::moodle;
  if (trimmed == "plain_text") return TextFormat::plain;
  if (trimmed == "markdown" || trimmed == "wiki_like") return TextFormat::markdown;
  return TextFormat::html;
}

std::string shown(const json& text, TextFormat format) {
  return shown_text(trim_blanks(text.get<std::string>()), format);
}

// What the exam calls a kind of question it cannot show.
std::string kind_named(const std::string& type) {
  static const std::pair<std::string_view, std::string_view> kKinds[] = {
      {"essay", "an essay question"},
      {"shortanswer", "a short-answer question"},
      {"numerical", "a numerical question"},
      {"matching", "a matching question"},
      {"randomsamatch", "a matching question"},
      {"description", "a description (text with no answers)"},
      {"multianswer", "a cloze question (embedded answers)"},
      {"ddwtos", "a drag-and-drop question"},
      {"ddimageortext", "a drag-and-drop question"},
      {"ddmarker", "a drag-and-drop question"},
      {"gapselect", "a select-missing-words question"},
      {"calculated", "a calculated question"},
      {"calculatedsimple", "a calculated question"},
      {"calculatedmulti", "a calculated question"},
      {"ordering", "an ordering question"},
      {"random", "a random question"},
  };
  // The names are compared exactly, with case and blanks counting.
  for (const auto& [name, kind] : kKinds) {
    if (type == name) return std::string(kind);
  }
  // The type comes from the file and is quoted in a message, so only a short name of plain
  // characters is repeated. One with a space in it, or of 41 characters, is called unknown.
  const bool plain_name =
      !type.empty() && type.size() <= 40 &&
      type.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
          std::string::npos;
  return plain_name ? "a question of type \"" + type + "\"" : "a question of an unknown type";
}

// Works from the outline the markup module makes of the XML, whose "at" values are offsets into
// the source text. A kind the exam cannot show is noted in the question's unsupported field and
// reading goes on; a fault throws a BankError and ends the whole read. Keys read with [] must be
// in the outline, as a const json does not add a missing one; those that may be absent go through
// contains or value.
class MoodleReader {
 public:
  explicit MoodleReader(const BankSource& source) : source_(source) {}

  std::vector<ReadQuestion> read() {
    const json outline = json::parse(markup::moodle_outline(source_.text()));
    if (outline.contains("error")) {
      throw BankError(source_.position(outline["at"].get<std::size_t>()),
                      outline["error"].get<std::string>());
    }
    std::vector<ReadQuestion> questions;
    for (const json& q : outline["questions"]) questions.push_back(read_question(q));
    return questions;
  }

 private:
  ReadQuestion read_question(const json& q) const {
    ReadQuestion r;
    const std::string type = q["type"].get<std::string>();
    // Without a place for its text, the question is placed at its own start.
    r.prompt_at = q.value("text_at", q["at"].get<std::size_t>());
    r.answer_at = q["at"].get<std::size_t>();
    // The default place for a refusal; read_multichoice moves it to the first answer with partial
    // credit.
    r.unsupported_at = r.answer_at;
    if (type == "truefalse") {
      read_true_false(q, r);
    } else if (type == "multichoice") {
      read_multichoice(q, r);
    } else if (type.empty()) {
      r.unsupported = "a <question> with no type";
    } else {
      r.unsupported = kind_named(type);
    }
    return r;
  }

  // The platform shows "True" and "False"; the answer whose text is "true"
  // (the first, in files of its old form) is right when it has full credit.
  void read_true_false(const json& q, ReadQuestion& r) const {
    const json& answers = q["answers"];
    if (answers.empty()) {
      throw BankError(source_.position(r.answer_at), "a true/false question with no answers");
    }
    // Stands when no answer's text is "true". If several are, the last of them is taken.
    const json* true_answer = &answers.front();
    int full = 0;
    for (const json& a : answers) {
      if (trim_blanks(a["text"].get<std::string>()) == "true") true_answer = &a;
      // credit throws on a fraction that is not a number, so this loop also checks every answer.
      // Partial credit is not counted as full: 100 and 50 still leave one right answer.
      if (credit(a) == Credit::kFull) ++full;
    }
    // Exactly one answer is right: none, or both, has no key to take.
    if (full != 1) {
      throw BankError(source_.position(r.answer_at),
                      full == 0 ? "a true/false question with no answer at full credit"
                                : "a true/false question with both answers at full credit");
    }
    // With "true" at 0 and "false" at 100, full is 1 and true_answer has no credit, so right is
    // {1}, the option "False".
    const bool is_true = credit(*true_answer) == Credit::kFull;
    r.prompt = shown(q["text"], format_named(q["format"]));
    r.options = {"True", "False"};
    r.option_at = {r.answer_at, r.answer_at};
    r.right = {is_true ? 0U : 1U};
  }

  void read_multichoice(const json& q, ReadQuestion& r) const {
    // The platform's rule: "false", "0" or nothing is multiple response.
    if (q.contains("single")) {
      // A named string, because single is only a view into it.
      const std::string written = q["single"].get<std::string>();
      const std::string_view single = trim_blanks(written);
      if (single == "false" || single == "0" || single.empty()) {
        r.unsupported = "a multiple-response question";
        return;
      }
    }
    const TextFormat format = format_named(q["format"]);
    std::optional<std::string> partial;
    std::vector<TextFormat> formats;
    // The options are kept raw in this loop and converted only once the question is known to be
    // shown. formats has one entry for each option, at the same index.
    for (const json& a : q["answers"]) {
      const Credit c = credit(a);
      // Only the first partial weight is named, but the loop goes on, so a bad fraction in a later
      // answer still throws.
      if (c == Credit::kPartial && !partial) {
        partial = "a multiple-response question (partial credit such as " +
                  std::string(trim_blanks(a["fraction"].get<std::string>())) + "%)";
        r.unsupported_at = a["at"].get<std::size_t>();
      }
      if (c == Credit::kFull) r.right.push_back(r.options.size());
      r.options.push_back(a["text"].get<std::string>());
      r.option_at.push_back(a["at"].get<std::size_t>());
      // An answer without a format of its own takes the question's.
      formats.push_back(a.contains("format") ? format_named(a["format"]) : format);
    }
    // Fractions 50, 50, 0 are refused as partial credit, and 100, 100, 0 for two right answers.
    // 100, 0, -25 is shown with right = {0}. With no answer at 100, right stays empty and the
    // question is not refused here.
    if (partial) {
      r.unsupported = *partial;
    } else if (r.right.size() > 1) {
      r.unsupported = "a multiple-response question (more than one right answer)";
    } else {
      r.prompt = shown(q["text"], format);
      for (std::size_t n = 0; n < r.options.size(); ++n) {
        r.options[n] = shown_text(trim_blanks(r.options[n]), formats[n]);
      }
    }
  }

  Credit credit(const json& answer) const {
    // Copied into a string, as the trimmed view would point into a temporary that ends with this
    // statement.
    const std::string fraction(trim_blanks(answer["fraction"].get<std::string>()));
    // Must come before credit_of, which would take "abc" for partial credit and an empty text for
    // none. A form such as "1e2" is refused too.
    if (!is_weight(fraction)) {
      throw BankError(source_.position(answer["at"].get<std::size_t>()),
                      "the answer's fraction is not a number");
    }
    return credit_of(fraction);
  }

  const BankSource& source_;
};

// Text as XML character data. A carriage return is written as a reference,
// which line-end handling keeps; characters XML 1.0 cannot hold at all stop
// the writing.
std::string xml_text(std::string_view text, std::size_t question) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      // Needed because "]]>" may not stand in character data.
      out += "&gt;";
    } else if (c == '\r') {
      out += "&#13;";
    } else if ((c < 0x20 && c != '\t' && c != '\n') ||
               (c == 0xEF && text.substr(i + 1, 1) == "\xBF" &&
                (text.substr(i + 2, 1) == "\xBE" || text.substr(i + 2, 1) == "\xBF"))) {
      throw std::invalid_argument("question " + std::to_string(question + 1) +
                                  " holds a character XML cannot hold (a control character, "
                                  "U+FFFE or U+FFFF)");
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::vector<ReadQuestion> read_moodle_xml(const BankSource& source) {
  return MoodleReader(source).read();
}

std::string write_moodle_xml(const QuestionBank& bank) {
  // Built whole in memory, so when xml_text throws, no partial document is returned.
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
  for (std::size_t n = 0; n < bank.size(); ++n) {
    const Question& q = bank[n];
    const auto text = [&](const std::string& t) { return "<text>" + xml_text(t, n) + "</text>"; };
    // True/false questions are written as multiple choice too, with their two options as answers.
    out += "  <question type=\"multichoice\">\n";
    out += "    <name>" + text("Q" + std::to_string(n + 1)) + "</name>\n";
    // Marked plain_text, so that a "<" in the prompt is read back as a character and not as HTML.
    out += "    <questiontext format=\"plain_text\">" + text(q.prompt) + "</questiontext>\n";
    out += "    <defaultgrade>1</defaultgrade>\n    <single>true</single>\n";
    // Unshuffled, so the platform keeps the bank's order of options.
    out += "    <shuffleanswers>0</shuffleanswers>\n    <answernumbering>none</answernumbering>\n";
    for (const auto& option : q.options) {
      out += "    <answer fraction=\"";
      // The right option is found by its text, so the options of a question must differ for just
      // one to get 100.
      out += option == q.answer ? "100" : "0";
      out += "\" format=\"plain_text\">" + text(option) + "</answer>\n";
    }
    out += "  </question>\n";
  }
  out += "</quiz>\n";
  return out;
}
