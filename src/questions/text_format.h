#pragma once
// How a bank's text is written, and how the exam shows it.
#include <string>
#include <string_view>

enum class TextFormat {
  plain,     // shown as written
  markdown,  // shown as written
  html,      // laid out as a browser would, as plain text
  moodle,    // HTML in which a line break in the text is one on the screen
};

// The text as the exam shows it. Texts that read the same as HTML are
// returned as they are, without loading the HTML parser.
std::string shown_text(std::string_view written, TextFormat format);

// Whether text read as HTML (with line breaks kept, or not) comes out as it
// went in: no markup, entity or whitespace that a layout would change. A
// writer marks any other text plain.
bool reads_the_same_as_html(std::string_view text, bool keep_line_breaks);
