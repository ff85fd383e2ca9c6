#include "questions/text_format.h"

#include "markup/markup.h"

bool reads_the_same_as_html(std::string_view text, bool keep_line_breaks) {
  if (text.empty()) return true;
  const auto blank = [](char c) { return c == ' ' || c == '\n'; };
  if (blank(text.front()) || blank(text.back())) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '<' || c == '&') return false;
    if (c == '\n' && !keep_line_breaks) return false;
    if (c < 0x20 && c != '\n') return false;  // tabs, CR, and what the parser drops
    if (c == 0xC2 && i + 1 < text.size() && text[i + 1] == '\xA0') return false;
    if (i > 0 && c == ' ' && blank(text[i - 1])) return false;
    if (i > 0 && c == '\n' && text[i - 1] == ' ') return false;
  }
  return true;
}

std::string shown_text(std::string_view written, TextFormat format) {
  switch (format) {
    case TextFormat::plain:
    case TextFormat::markdown:
      break;
    case TextFormat::html:
    case TextFormat::moodle: {
      const bool keep_line_breaks = format == TextFormat::moodle;
      if (!reads_the_same_as_html(written, keep_line_breaks)) {
        return markup::html_to_text(written, keep_line_breaks);
      }
      break;
    }
  }
  return std::string(written);
}
