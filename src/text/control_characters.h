#pragma once

#include <string>
#include <string_view>

// Text from outside (a bank, a file name, a name typed) may hold control
// characters; on a terminal some of them are commands (ESC starts one, CSI
// too, BEL rings, CR overwrites). These help show such text harmlessly.

// The text on one line: each line feed a space. (A carriage return stays:
// in an Aiken option it is text, and escape_controls shows it escaped.)
std::string one_line(std::string_view text);

// The text with every control character (C0, DEL, C1) and every byte that is
// not part of valid UTF-8 written as an escape: \x1b for a byte, \u009b for
// a C1 character. Line feeds and tabs stay when keep_line_breaks is true.
std::string escape_controls(std::string_view text, bool keep_line_breaks);

// One cell of a listing a person reads (the exam room's window, its CSV on
// a terminal): escape_controls with line breaks escaped too, and the
// direction overrides, embeddings and isolates (U+202A to U+202E, U+2066 to
// U+2069), which would reorder the cells around it, written as \u202e.
std::string escape_listing_cell(std::string_view text);

// Whether the text holds a control character (C0, DEL or C1; line breaks
// and tabs included) or U+2028/U+2029, the line and paragraph separators.
// Only meaningful on valid UTF-8.
bool has_control_or_line_break(std::string_view text);
