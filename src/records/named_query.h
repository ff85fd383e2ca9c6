#pragma once

#include <string_view>

// A file of queries holds each under a line "-- name: <name>"; its text runs
// to the next such line, blanks and the closing semicolon trimmed. Looked up
// as the program compiles, so a name the file lacks does not build.
namespace named_query_detail {

constexpr std::string_view kMarker = "-- name: ";

constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == ';')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace named_query_detail

consteval std::string_view named_query(std::string_view file, std::string_view name) {
  using named_query_detail::kMarker;
  for (std::size_t at = file.find(kMarker); at != std::string_view::npos;
       at = file.find(kMarker, at + 1)) {
    if (at != 0 && file[at - 1] != '\n') continue;
    const std::size_t name_at = at + kMarker.size();
    const std::size_t line_end = file.find('\n', name_at);
    if (line_end == std::string_view::npos || file.substr(name_at, line_end - name_at) != name) {
      continue;
    }
    const std::size_t next = file.find(std::string_view("\n-- name: "), line_end);
    return named_query_detail::trimmed(file.substr(
        line_end + 1, next == std::string_view::npos ? next : next + 1 - (line_end + 1)));
  }
  throw "the file holds no query of that name";
}
