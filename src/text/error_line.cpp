/*
 * Writes messages to standard error, each made into one harmless line, and on request keeps
 * copies. Warnings take the same path as errors, and one mutex guards the kept list.
 */
#include "text/error_line.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "text/control_characters.h"

std::string shown_on_one_line(std::string_view text) {
  // Line feeds become spaces first; in the other order they would show as \x0a.
  return escape_controls(one_line(text), false);
}

namespace {

std::mutex printed_mutex;
// Without a value nothing is kept; an empty list means keeping has begun.
std::optional<std::vector<std::string>> printed;

}  // namespace

void print_error(const std::string& message) {
  const std::string line = shown_on_one_line(message);
  std::fprintf(stderr, "quiz: %s\n", line.c_str());
  const std::lock_guard lock(printed_mutex);
  if (printed) printed->push_back(line);
}

void keep_printed_lines() {
  const std::lock_guard lock(printed_mutex);
  if (!printed) printed.emplace();
}

std::vector<std::string> printed_lines() {
  const std::lock_guard lock(printed_mutex);
  return printed.value_or(std::vector<std::string>{});
}

void warn(const char* warning, void* /*context*/) {
  print_error(std::string("warning: ") + warning);
}
