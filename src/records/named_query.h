#pragma once

#include <cstddef>
#include <string_view>

// A file of queries holds each under a line "-- name: <name>"; its text runs
// to the next such line, blanks and the closing semicolon trimmed. Looked up
// as the program compiles, so a name the file lacks does not build.
//
// Written with indices alone: under the sanitizers GCC will not evaluate
// string_view's searches over a global array at compile time.
namespace named_query_detail {

constexpr std::string_view kMarker = "-- name: ";

// Whether text holds word at position at.
constexpr bool holds_at(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (text[at + i] != word[i]) return false;
  }
  return true;
}

// Whether a marker line starts at position at.
constexpr bool marker_at(std::string_view text, std::size_t at) {
  return (at == 0 || text[at - 1] == '\n') && holds_at(text, at, kMarker);
}

constexpr std::size_t end_of_line(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] != '\n') ++at;
  return at;
}

}  // namespace named_query_detail

consteval std::string_view named_query(std::string_view file, std::string_view name) {
  using namespace named_query_detail;
  for (std::size_t at = 0; at < file.size(); at = end_of_line(file, at) + 1) {
    const std::size_t name_at = at + kMarker.size();
    const std::size_t line_end = end_of_line(file, at);
    if (!marker_at(file, at) || line_end - name_at != name.size() ||
        !holds_at(file, name_at, name)) {
      continue;
    }
    std::size_t end = line_end + 1;
    while (end < file.size() && !marker_at(file, end)) end = end_of_line(file, end) + 1;
    if (end > file.size()) end = file.size();
    // The text to the next marker, without the blank lines and semicolon closing it.
    while (end > line_end + 1 &&
           (file[end - 1] == '\n' || file[end - 1] == ' ' || file[end - 1] == ';')) {
      --end;
    }
    return std::string_view(file.data() + line_end + 1, end - (line_end + 1));
  }
  throw "the file holds no query of that name";
}
