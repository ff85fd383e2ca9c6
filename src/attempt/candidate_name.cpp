#include "attempt/candidate_name.h"

#include "text/control_characters.h"
#include "text/utf8.h"

std::optional<std::string> candidate_name_fault(std::string_view name) {
  if (trim_blanks(name).empty()) return "is blank";
  // Overlong forms (Tcl's C0 80 for NUL among them), lone surrogates and
  // values past U+10FFFF are not UTF-8.
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = utf8_sequence_length(name, i);
    if (length == 0) return "is not valid UTF-8 text";
    i += length;
  }
  if (has_control_or_line_break(name)) return "holds a control character or a line break";
  if (character_count(name) > kMaxCandidateNameCharacters) {
    return "is longer than " + std::to_string(kMaxCandidateNameCharacters) + " characters";
  }
  return std::nullopt;
}
