#include "text/error_line.h"

#include <cstdio>

#include "text/control_characters.h"

std::string shown_on_one_line(std::string_view text) {
  return escape_controls(one_line(text), false);
}

void print_error(const std::string& message) {
  std::fprintf(stderr, "quiz: %s\n", shown_on_one_line(message).c_str());
}

void warn(const char* warning, void* /*context*/) {
  print_error(std::string("warning: ") + warning);
}
