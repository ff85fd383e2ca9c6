#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the program has to say goes to standard error as "quiz: ..." on one
// line whatever the toolkit or a library put in it, and a control character
// from a bank, a path or a library (an escape sequence that would retitle or
// reprogram the terminal) is shown escaped.
std::string shown_on_one_line(std::string_view text);
void print_error(const std::string& message);
// From now on every line printed is kept as well (from any thread), for a
// window to show should the program end before its own.
void keep_printed_lines();
std::vector<std::string> printed_lines();
// A warning from a module (the records' and the speech's), as "quiz: warning: ...".
void warn(const char* warning, void* context);
