/*
 * Builds the item analysis page by appending strings. report_html writes the head and the
 * explanatory note once, then bank_section turns each bank into a heading, a row of summary
 * figures, a histogram and a table of questions, for which question_flags supplies the remarks and
 * option_rows the bars. Texts taken from the figures pass through html_text on their way into the
 * markup, after shortened where they must be brief; numbers are appended as they are. A missing
 * figure is an empty optional, which share and percent turn into a dash.
 */
#include <algorithm>
#include <cstdio>

#include "report/report_output.h"
#include "text/utf8.h"

namespace {

// Text as HTML that is also well-formed XML: markup characters as
// references, and control characters (which neither may hold) as U+FFFD.
std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The header has no increment because each branch moves i by what it used up: one byte for a
  // plain or a bad one, the whole length for a longer sequence. A new branch must do the same or
  // the loop never ends.
  for (std::size_t i = 0; i < text.size();) {
    // A text kept before texts were checked may hold bytes that are not
    // UTF-8: each becomes U+FFFD, as in the JSON, never raw in the page.
    const std::size_t length = utf8_sequence_length(text, i);
    // Length 0 means that no valid sequence starts here: one byte is replaced and reading resumes
    // at the next, so the good text after it survives. A longer sequence is copied whole, since
    // none of its bytes can be a markup character.
    if (length != 1) {
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    const char ch = text[i++];
    const auto c = static_cast<unsigned char>(ch);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      // With the double quote escaped, the result can also stand in a double-quoted attribute. The
      // apostrophe is left alone, so it does not suit a single-quoted one.
      out += "&quot;";
    } else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      // A carriage return counts among these too; in prompts and options shortened has already
      // made it a space.
      out += "\xEF\xBF\xBD";
    } else {
      out += ch;
    }
  }
  return out;
}

constexpr const char* kNone = "\xE2\x80\x94";  // an em dash: cannot be computed

std::string fixed(double value, int decimals) {
  char text[64];
  // snprintf cuts a text that would not fit the buffer instead of writing past its end.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string share(const std::optional<double>& value) {
  return value ? fixed(*value, 2) : kNone;
}

std::string percent(const std::optional<double>& value) {
  // The value must already be out of 100: 62.5 gives "62.5%". A fraction has to be multiplied
  // first, as bank_section does for the pass rate.
  return value ? fixed(*value, 1) + "%" : kNone;
}

// At most this many characters (not bytes) of a prompt, on one line.
std::string shortened(const std::string& text, std::size_t characters = 140) {
  // Each break or tab becomes one space, so the byte count stays the same. Call this before
  // html_text, never after: a cut in escaped text could fall inside a reference such as "&amp;".
  std::string one_line;
  for (const char c : text) one_line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  std::size_t count = 0;
  for (std::size_t i = 0; i < one_line.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so i stands at the first byte of a character
    // whenever the next line cuts, and no character is split.
    if ((static_cast<unsigned char>(one_line[i]) & 0xC0) == 0x80) continue;
    // The cut comes only when one character too many is met. With a limit of 3, "abc" is returned
    // whole, while "abcd" reaches count 3 at the "d" and gives "abc" and an ellipsis, which is not
    // counted in the limit.
    if (count++ == characters) return one_line.substr(0, i) + "\xE2\x80\xA6";
  }
  return one_line;
}

// Goes into the style element unescaped, so it must hold no "<" or "&" if the page is to stay
// well-formed XML.
constexpr const char* kStyle = R"(
@page { size: A4; margin: 15mm; }
body { font-family: sans-serif; font-size: 10pt; color: #222; max-width: 180mm; margin: 1em auto; }
h1 { font-size: 16pt; margin: 0 0 0.3em; }
h2 { font-size: 13pt; margin: 1.4em 0 0.4em; border-bottom: 1px solid #999; }
.sha { font-family: monospace; font-size: 8pt; color: #555; word-break: break-all; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; vertical-align: top; padding: 3px 5px; border-bottom: 1px solid #ddd; }
th { background: #eee; font-weight: bold; }
td.n, th.n { text-align: right; white-space: nowrap; }
.summary td, .summary th { width: 11%; }
.flag { color: #a30000; font-weight: bold; display: block; }
.options td { border: none; padding: 0 4px 1px 0; font-size: 9pt; }
.key { color: #176b24; font-weight: bold; }
tr { page-break-inside: avoid; break-inside: avoid; }
.note { color: #555; font-size: 9pt; }
)";

std::string histogram_svg(const BankFigures& bank) {
  // At least 1, so that a bank with an empty histogram gets bars of no height instead of a
  // division by zero.
  const long long most = std::max<long long>(1, *std::ranges::max_element(bank.histogram));
  const int width = 460, height = 150, bar = 40, base = 120, top = 16;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) +
                    "\" role=\"img\" aria-label=\"Attempts by score, in steps of ten points\">";
  svg += "<line x1=\"20\" y1=\"" + std::to_string(base) + "\" x2=\"" + std::to_string(width - 20) +
         "\" y2=\"" + std::to_string(base) + "\" stroke=\"#444\"/>";
  for (int bin = 0; bin < 10; ++bin) {
    const long long count = bank.histogram[static_cast<std::size_t>(bin)];
    // The fullest bin takes the whole 104 pixels between top and base, and the others are in
    // proportion: 3 attempts against a most of 8 give 104 * 3 / 8 = 39. Multiplying before
    // dividing matters, as 3 / 8 alone would be 0 in whole numbers.
    const int h = static_cast<int>((base - top) * count / most);
    // The last bar starts at 25 + 9 * 42 = 403 and ends at 443, inside the width of 460. A wider
    // bar needs a wider picture.
    const int x = 25 + bin * (bar + 2);
    // In SVG y grows downwards, so a bar that stands on the base line starts at base - h. The
    // count goes 3 pixels above it, at 13 for the tallest bar, which is why top leaves some room.
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(base - h) + "\" width=\"" +
           std::to_string(bar) + "\" height=\"" + std::to_string(h) + "\" fill=\"#4a7bb7\"/>";
    svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(base - h - 3) +
           "\" font-size=\"10\" text-anchor=\"middle\">" + std::to_string(count) + "</text>";
    svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(base + 13) +
           "\" font-size=\"9\" text-anchor=\"middle\">" + std::to_string(bin * 10) +
           "\xE2\x80\x93" + std::to_string(bin * 10 + 10) + "</text>";
  }
  svg += "<text x=\"" + std::to_string(width / 2) + "\" y=\"" + std::to_string(height - 2) +
         "\" font-size=\"10\" text-anchor=\"middle\">score (%)</text></svg>";
  return svg;
}

std::string option_rows(const QuestionFigures& q) {
  const long long most = std::max<long long>(1, q.attempts);
  std::string rows = "<table class=\"options\">";
  for (const auto& o : q.options) {
    // The bar is the option's part of all attempts, not of the most chosen option, so bars compare
    // across questions: 15 of 40 attempts give 120 * 15 / 40 = 45 pixels. The floor of 1 on most
    // covers a question without attempts.
    const int w = static_cast<int>(120 * o.chosen / most);
    rows += "<tr><td>";
    rows += o.correct ? "<span class=\"key\" title=\"the right option\">\xE2\x9C\x93</span>" : "";
    rows += "</td><td" + std::string(o.correct ? " class=\"key\"" : "") + ">" +
            html_text(shortened(o.text, 60)) + "</td><td>";
    rows +=
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"122\" height=\"10\">"
        "<rect x=\"0\" y=\"1\" width=\"" +
        std::to_string(w) + "\" height=\"8\" fill=\"" + (o.correct ? "#2e8b40" : "#999") +
        "\"/></svg></td><td class=\"n\">" + std::to_string(o.chosen) + "</td></tr>";
  }
  return rows + "</table>";
}

// An exam's section is titled by its name; the bank is named by its file
// (when one was read) beside its SHA-256.
std::string bank_section(const BankFigures& bank) {
  const std::string size = std::to_string(bank.questions.size()) +
                           (bank.questions.size() == 1 ? " question" : " questions") + ", " +
                           std::to_string(bank.attempts) +
                           (bank.attempts == 1 ? " attempt" : " attempts");
  // Reads "Algebra: 1 question, 12 attempts" for a named exam and "Bank of 1 question, 12
  // attempts" otherwise.
  std::string out = "<section><h2>" +
                    (bank.exam ? html_text(*bank.exam) + ": " + size : "Bank of " + size) + "</h2>";
  out += "<p class=\"sha\">" +
         (bank.bank_file ? "Bank " + html_text(*bank.bank_file) + ", SHA-256 " : "SHA-256 ") +
         html_text(bank.bank_sha256) +
         (bank.exam_id.empty() ? "" : "<br/>Exam id " + html_text(bank.exam_id)) + "</p>";
  if (bank.set_apart > 0) {
    out += "<p class=\"note\">" + std::to_string(bank.set_apart) +
           (bank.set_apart == 1 ? " attempt is" : " attempts are") +
           " left out of every figure: a score outside 0 to the number of questions, which "
           "no attempt of this program can have, was written into the store.</p>";
  }
  out +=
      "<table class=\"summary\"><tr><th class=\"n\">Mean</th><th class=\"n\">Median</th>"
      "<th class=\"n\">SD</th><th class=\"n\">Lowest</th><th class=\"n\">Highest</th>"
      "<th class=\"n\">KR-20</th><th class=\"n\">SEM</th><th class=\"n\">Pass rate</th></tr><tr>";
  // The order must follow the headings above, since nothing else ties a figure to its column.
  // KR-20 is a coefficient and so goes through share; the pass rate is a fraction, so 0.5 is shown
  // as "50.0%".
  for (const auto& value : {percent(bank.mean_percent), percent(bank.median_percent),
                            percent(bank.sd_percent), percent(bank.min_percent),
                            percent(bank.max_percent), share(bank.kr20), percent(bank.sem_percent),
                            bank.pass_rate ? fixed(*bank.pass_rate * 100, 1) + "%" : kNone}) {
    out += "<td class=\"n\">" + value + "</td>";
  }
  out += "</tr></table>";
  out += "<p>" + histogram_svg(bank) + "</p>";
  out +=
      "<table><tr><th class=\"n\">#</th><th>Question</th><th class=\"n\">Shown</th>"
      "<th class=\"n\">Facility</th><th class=\"n\">Discr.</th><th class=\"n\">No answer</th>"
      "<th>Options chosen</th></tr>";
  for (const auto& q : bank.questions) {
    // Positions count from 0 in the figures and from 1 on the page.
    out += "<tr><td class=\"n\">" + std::to_string(q.position + 1) + "</td><td>" +
           html_text(shortened(q.prompt));
    // A flag can quote an option's text, and question_flags returns plain text, so it is escaped
    // here.
    for (const auto& flag : question_flags(q)) {
      out += "<span class=\"flag\">\xE2\x9A\x91 " + html_text(flag) + "</span>";
    }
    out += "</td><td class=\"n\">" + std::to_string(q.attempts) + "</td><td class=\"n\">" +
           share(q.facility) + "</td><td class=\"n\">" + share(q.discrimination) +
           "</td><td class=\"n\">" + std::to_string(q.no_answer) + "</td><td>" + option_rows(q) +
           "</td></tr>";
  }
  return out + "</table></section>";
}

}  // namespace

std::vector<std::string> question_flags(const QuestionFigures& q) {
  std::vector<std::string> flags;
  // The limits themselves raise no flag: a facility of exactly 0.9 or 0.2 passes. An empty figure
  // raises none either.
  if (q.facility && *q.facility > 0.9) flags.emplace_back("very easy: facility above 0.9");
  if (q.facility && *q.facility < 0.2) flags.emplace_back("very hard: facility below 0.2");
  // A negative value is also below 0.2; the else keeps it to the one, graver flag.
  if (q.discrimination && *q.discrimination < 0) {
    flags.emplace_back("negative discrimination: is the key right?");
  } else if (q.discrimination && *q.discrimination < 0.2) {
    flags.emplace_back("low discrimination: below 0.2");
  }
  // Without attempts every wrong option would count as chosen by nobody, and each would be
  // flagged.
  if (q.attempts > 0) {
    for (const auto& o : q.options) {
      if (!o.correct && o.chosen == 0) {
        flags.push_back("nobody chose \xE2\x80\x9C" + shortened(o.text, 40) + "\xE2\x80\x9D");
      }
    }
  }
  return flags;
}

std::string report_html(const std::vector<BankFigures>& banks) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/>"
      "<title>Item analysis</title><style>";
  out += kStyle;
  out += "</style></head><body><h1>Item analysis</h1>";
  out +=
      "<p class=\"note\">Finished attempts only. Percentages of the score; SD is the "
      "population one. Facility: the share who got the question right. Discr.: the "
      "correlation of getting it right with the score on the rest of the exam. "
      "\xE2\x80\x94 where a figure cannot be computed.</p>";
  if (banks.empty()) out += "<p>The store holds no finished attempt.</p>";
  for (const auto& bank : banks) out += bank_section(bank);
  return out + "</body></html>\n";
}
