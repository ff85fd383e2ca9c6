#include "questions/text_format.h"

#include <array>

#include "markup/markup.h"

namespace {

// The bytes that may make a layout differ from the text: markup, entities,
// control characters, blanks (whose neighbours matter) and the first byte
// of a no-break space.
constexpr std::array<bool, 256> kNotable = [] {
  std::array<bool, 256> notable{};
  for (int c = 0; c < 0x20; ++c) notable[c] = true;
  for (const unsigned char c : {'<', '&', ' ', '\xC2'}) notable[c] = true;
  return notable;
}();

}  // namespace

bool reads_the_same_as_html(std::string_view text, bool keep_line_breaks) {
  if (text.empty()) return true;
  const auto blank = [](char c) { return c == ' ' || c == '\n'; };
  if (blank(text.front()) || blank(text.back())) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kNotable[c]) continue;
    switch (c) {
      case ' ':
        if (blank(text[i - 1])) return false;  // not first: checked above
        break;
      case '\n':
        if (!keep_line_breaks || text[i - 1] == ' ') return false;
        break;
      case 0xC2:
        if (i + 1 < text.size() && text[i + 1] == '\xA0') return false;
        break;
      default:
        return false;  // '<', '&', tabs, CR, and what the parser drops
    }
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
