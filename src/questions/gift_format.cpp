// GIFT, the plain-text format learning platforms import and export. Only
// what a multiple-choice exam can show is accepted: multiple choice with one
// right option, and true/false. Every other kind is named as an error.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "questions/bank_formats.h"
#include "questions/credit.h"
#include "questions/text_format.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view kEscapable = "~=#{}:\\";
constexpr std::string_view kBlank = "_____";  // stands for a missing word

// One question's lines, comment lines left out, joined by line feeds; each
// piece remembers where in the file it came from.
class Block {
 public:
  void add_line(std::string_view line, std::size_t source_offset) {
    if (!text_.empty()) text_ += '\n';
    pieces_.push_back({text_.size(), source_offset});
    text_ += line;
  }
  bool empty() const { return pieces_.empty(); }
  std::string_view text() const { return text_; }
  std::size_t source_offset(std::size_t offset) const {
    const auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                        [](std::size_t o, const Piece& p) { return o < p.offset; });
    const Piece& in = *(piece - 1);
    return in.source + (offset - in.offset);
  }

 private:
  struct Piece {
    std::size_t offset;
    std::size_t source;
  };
  std::string text_;
  std::vector<Piece> pieces_;
};

// The first of the given characters at or after from that no backslash
// escapes; npos if there is none.
std::size_t find_unescaped(std::string_view text, std::string_view characters, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else {
      // A plain loop: the sets are one to three characters, and this runs
      // for every character of the file.
      for (const char c : characters) {
        if (text[i] == c) return i;
      }
    }
  }
  return std::string_view::npos;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (kEscapable.find(next) != std::string_view::npos) {
        out += next;
        ++i;
        continue;
      }
      if (next == 'n') {
        out += '\n';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string plain_text(std::string_view raw) {
  return std::string(trim_blanks(unescape(raw)));
}

// An answer's weight (%50%, %-33.33333%, %100%) at the start of body: its
// text and where it ends, if there is one.
struct Weight {
  std::string_view text;  // "-33.33333"
  std::size_t end;        // just past the closing '%'
};
std::optional<Weight> weight_at_start(std::string_view body) {
  if (!body.starts_with('%')) return std::nullopt;
  std::size_t i = 1;
  if (i < body.size() && body[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < body.size() && (std::isdigit(static_cast<unsigned char>(body[i])) || body[i] == '.')) {
    ++i;
  }
  if (i == digits || i >= body.size() || body[i] != '%') return std::nullopt;
  return Weight{body.substr(1, i - 1), i + 1};
}

// A text-format marker the platform writes at the start of a text sets how
// the text is shown, and is not part of it.
struct Marked {
  TextFormat format;
  std::string_view text;  // after the marker
};
Marked format_marked(std::string_view text, TextFormat unmarked) {
  static constexpr std::pair<std::string_view, TextFormat> kMarkers[] = {
      {"[plain]", TextFormat::plain},
      {"[markdown]", TextFormat::markdown},
      {"[html]", TextFormat::html},
      {"[moodle]", TextFormat::moodle}};
  for (const auto& [marker, format] : kMarkers) {
    if (text.starts_with(marker)) return {format, text.substr(marker.size())};
  }
  return {unmarked, text};
}

bool is_true_false(std::string_view word, bool& value) {
  std::string upper(word);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper == "T" || upper == "TRUE") {
    value = true;
    return true;
  }
  if (upper == "F" || upper == "FALSE") {
    value = false;
    return true;
  }
  return false;
}

class GiftReader {
 public:
  explicit GiftReader(const BankSource& source) : source_(source) {}

  std::vector<ReadQuestion> read() {
    const std::string_view text = source_.text();
    Block block;
    std::size_t start = 0;
    while (start <= text.size()) {
      // A lone CR ends a line too, as in old Mac files (CR LF is LF already).
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(start, end - start);
      const std::string_view content = trim_blanks(line);
      if (content.empty()) {
        finish(block);
      } else if (!content.starts_with("//") && !content.starts_with("$CATEGORY:")) {
        block.add_line(line, start);
      }
      start = end + 1;
    }
    finish(block);
    return std::move(questions_);
  }

 private:
  [[noreturn]] void fail(const Block& block, std::size_t offset, const std::string& what) const {
    throw BankError(source_.position(block.source_offset(offset)), what);
  }

  void finish(Block& block) {
    if (!block.empty()) questions_.push_back(read_question(block));
    block = Block();
  }

  ReadQuestion read_question(const Block& block) const {
    const std::string_view text = block.text();
    const auto skip_blanks = [&](std::size_t i) {
      const auto next = text.find_first_not_of(" \t\r\n\v\f", i);
      return next == std::string_view::npos ? text.size() : next;
    };

    std::size_t i = skip_blanks(0);
    if (text.substr(i).starts_with("::")) {
      std::size_t close = i + 2;
      for (;; ++close) {
        close = find_unescaped(text, ":", close);
        if (close == std::string_view::npos) fail(block, i, "the title has no closing '::'");
        if (close + 1 < text.size() && text[close + 1] == ':') break;
      }
      i = skip_blanks(close + 2);
    }
    // A question's text without a marker is the platform's default format,
    // HTML with its line breaks kept; an answer without one has its question's.
    const Marked marked = format_marked(text.substr(i), TextFormat::moodle);
    i = text.size() - marked.text.size();

    ReadQuestion q;
    q.prompt_at = block.source_offset(i);
    const std::size_t open = find_unescaped(text, "{", i);
    if (open == std::string_view::npos) {
      return unsupported(block, i, "a text with no answers in { }", std::move(q));
    }
    const std::size_t close = find_unescaped(text, "}", open + 1);
    if (close == std::string_view::npos) fail(block, open, "the '{' has no closing '}'");
    if (const auto again = find_unescaped(text, "{", close + 1); again != std::string_view::npos) {
      fail(block, again, "a second set of answers in one question");
    }

    q.answer_at = block.source_offset(open);
    read_answers(block, open, close, marked.format, q);
    if (!q.unsupported.empty()) return q;
    const std::string_view before = text.substr(i, open - i);
    const std::string_view after = text.substr(close + 1);
    if (trim_blanks(after).empty()) {
      q.prompt = shown_text(plain_text(before), marked.format);
    } else {
      q.prompt = shown_text(trim_blanks(unescape(before) + std::string(kBlank) + unescape(after)),
                            marked.format);
    }
    return q;
  }

  // A question of a kind the exam cannot show: left to the bank's check,
  // which refuses the bank or skips it.
  ReadQuestion unsupported(const Block& block, std::size_t offset, std::string kind,
                           ReadQuestion q) const {
    q.unsupported = std::move(kind);
    q.unsupported_at = block.source_offset(offset);
    return q;
  }

  // Where the answers between open and close end: at general feedback
  // (####...), cut off first, as a '~' or '=' in it is its text, not an answer.
  static std::size_t answers_end_of(std::string_view text, std::size_t open, std::size_t close) {
    for (std::size_t hash = open + 1;
         (hash = find_unescaped(text, "#", hash)) < close && hash != std::string_view::npos;
         ++hash) {
      if (text.substr(hash, 4) == "####") return hash;
    }
    return close;
  }

  // What the marks of a question's answers said, taken together.
  struct MarksSeen {
    bool any_wrong = false;
    bool any_tilde = false;  // '~' marks a choice among options, whatever its weight
    bool any_pairing = false;
    std::optional<std::pair<std::size_t, std::string>> partial;
  };

  // The question's kind from its marks: shown (its options as their formats
  // say) or one the exam cannot show.
  void settle_kind(const Block& block, std::size_t open, const MarksSeen& seen,
                   const std::vector<TextFormat>& formats, ReadQuestion& q) const {
    if (seen.partial) {
      q = unsupported(block, seen.partial->first, seen.partial->second, std::move(q));
    } else if (!seen.any_wrong && !seen.any_tilde) {
      q = unsupported(
          block, open,
          seen.any_pairing ? "a matching question" : "a short-answer question (no wrong options)",
          std::move(q));
    } else if (q.right.size() > 1) {
      q = unsupported(block, open, "a multiple-response question (more than one right answer)",
                      std::move(q));
    } else {
      for (std::size_t n = 0; n < q.options.size(); ++n) {
        q.options[n] = shown_text(q.options[n], formats[n]);
      }
    }
  }

  void read_answers(const Block& block, std::size_t open, std::size_t close, TextFormat format,
                    ReadQuestion& q) const {
    const std::string_view text = block.text();
    const std::size_t answers_end = answers_end_of(text, open, close);
    const std::string_view inside = text.substr(open + 1, answers_end - open - 1);
    const std::string_view content = trim_blanks(inside);
    if (content.empty()) {
      q = unsupported(block, open, "an essay question", std::move(q));
      return;
    }
    if (content.starts_with('#')) {
      q = unsupported(block, open, "a numerical question", std::move(q));
      return;
    }

    bool value = false;
    const auto feedback = find_unescaped(content, "#", 0);
    if (is_true_false(trim_blanks(content.substr(0, feedback)), value)) {
      q.options = {"True", "False"};
      q.option_at = {q.answer_at, q.answer_at};
      q.right = {value ? 0U : 1U};
      return;
    }

    MarksSeen seen;
    std::vector<TextFormat> formats;
    std::size_t at = open + 1;
    for (;;) {
      at = text.find_first_not_of(" \t\r\n\v\f", at);
      if (at >= answers_end) break;
      const char mark = text[at];
      if (mark != '=' && mark != '~') fail(block, at, "expected '=' or '~' before an answer");
      const std::size_t end = std::min(find_unescaped(text, "=~}", at + 1), answers_end);
      std::string_view body = trim_blanks(text.substr(at + 1, end - at - 1));
      // A weight, after blanks too: %100% is the right answer, 0 or below a
      // wrong one (a penalty), anything between partial credit.
      bool right = mark == '=';
      seen.any_tilde = seen.any_tilde || mark == '~';
      if (const auto weight = weight_at_start(body)) {
        const Credit credit = credit_of(weight->text);
        if (credit == Credit::kPartial && !seen.partial) {
          seen.partial.emplace(at + 1, "a multiple-response question (partial credit such as %" +
                                           std::string(weight->text) + "%)");
        }
        right = credit == Credit::kFull;
        body = body.substr(weight->end);
      }
      const auto answer_end = find_unescaped(body, "#", 0);
      const Marked answer = format_marked(trim_blanks(body.substr(0, answer_end)), format);
      if (answer.text.find("->") != std::string_view::npos) seen.any_pairing = true;
      seen.any_wrong = seen.any_wrong || !right;
      if (right) q.right.push_back(q.options.size());
      q.options.push_back(plain_text(answer.text));
      formats.push_back(answer.format);
      q.option_at.push_back(block.source_offset(at));
      at = end;
    }
    settle_kind(block, open, seen, formats, q);
  }

  const BankSource& source_;
  std::vector<ReadQuestion> questions_;
};

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (kEscapable.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

bool looks_like_gift(std::string_view text) {
  const auto open = find_unescaped(text, "{", 0);
  return open != std::string_view::npos &&
         find_unescaped(text, "}", open + 1) != std::string_view::npos;
}

std::vector<ReadQuestion> read_gift(const BankSource& source) {
  return GiftReader(source).read();
}

std::string write_gift(const QuestionBank& bank) {
  std::string out;
  for (std::size_t n = 0; n < bank.size(); ++n) {
    const Question& q = bank[n];
    if (n > 0) out += '\n';
    out += "::Q" + std::to_string(n + 1) + ":: ";
    // GIFT keeps no outer blanks. A question is marked plain when one of its
    // texts would change if read as the platform's default format (HTML), or
    // its prompt begins like a marker; its options are then plain too.
    const std::string_view prompt = trim_blanks(q.prompt);
    const auto reads_the_same = [](const std::string& text) {
      return reads_the_same_as_html(trim_blanks(text), true);
    };
    if (prompt.starts_with('[') || !reads_the_same(q.prompt) ||
        !std::all_of(q.options.begin(), q.options.end(), reads_the_same)) {
      out += "[plain]";
    }
    out += escape(prompt);
    const bool true_false = q.options == std::vector<std::string>{"True", "False"};
    if (true_false) {
      out += q.answer == "True" ? " {T}\n" : " {F}\n";
      continue;
    }
    out += " {\n";
    for (const auto& option : q.options) {
      out += option == q.answer ? "=" : "~";
      // An option beginning like a marker or a weight is marked plain, which
      // keeps its beginning as text.
      const std::string_view text = trim_blanks(option);
      if (text.starts_with('[') || text.starts_with('%')) out += "[plain]";
      out += escape(text);
      out += '\n';
    }
    out += "}\n";
  }
  return out;
}
