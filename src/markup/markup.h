#pragma once
// What needs libxml2: HTML texts made plain, and Moodle XML banks taken
// apart. The program reaches these through a module (libquiz-markup.so)
// loaded only when a bank holds such texts, so a plain run loads neither
// libxml2 nor ICU; the tests and fuzzers link them directly.
#include <string>
#include <string_view>

namespace markup {

// HTML as a browser would lay out its words, as plain text: elements
// removed; paragraphs, line breaks, headings, table rows and list items
// start new lines ("• " before each item); entities decoded (a no-break
// space as a space); whitespace collapsed; scripts and styles dropped; an
// image as "[image: ALT]". With keep_line_breaks (the "moodle" format) a
// line break in the text is one on the screen too.
std::string html_to_text(std::string_view html, bool keep_line_breaks);

// A Moodle XML bank as JSON, for the reader in questions/ to apply the
// exam's rules to: {"questions": [{"type", "at", "single", "format", "text",
// "text_at", "answers": [{"text", "format", "fraction", "at"}]}]} with texts
// as written and "at" the byte offset of each element's start tag; or
// {"error": "...", "at": offset} for XML that is malformed or unsafe (a DTD).
std::string moodle_outline(std::string_view xml);

}  // namespace markup
