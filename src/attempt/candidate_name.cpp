/*
 * Decides whether a name may enter the records, and brings typed names into one spelling. A name
 * is first tidied, then held to the stricter person check, which runs the general candidate check
 * before looking at single code points. Each check returns the first fault it meets as a phrase,
 * or nothing.
 */
#include "attempt/candidate_name.h"

#include <algorithm>

#include "text/control_characters.h"
#include "text/utf8.h"

namespace {

// The code point of the well-formed sequence of the given length at text[i].
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  if (length == 1) return byte(0);
  // The mask drops the lead byte's length bits: E2 80 8B has length 3, so E2 & 0F gives 2, and two
  // steps of six bits give U+200B.
  char32_t value = byte(0) & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(k) & 0x3F);
  return value;
}

// Invisible characters, direction controls and no-break spaces.
bool is_look_alike_maker(char32_t c) {
  constexpr char32_t kSingles[] = {0x00A0, 0x00AD, 0x061C, 0x180E, 0x2007,
                                   0x200B, 0x200E, 0x200F, 0x2060, 0xFEFF};
  return std::find(std::begin(kSingles), std::end(kSingles), c) != std::end(kSingles) ||
         (c >= 0x202A && c <= 0x202F) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::optional<std::string> candidate_name_fault(std::string_view name) {
  if (trim_blanks(name).empty()) return "is blank";
  // Overlong forms (Tcl's C0 80 for NUL among them), lone surrogates and
  // values past U+10FFFF are not UTF-8.
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = utf8_sequence_length(name, i);
    // Leaving at zero also keeps the loop moving, since adding zero to i would never end it.
    if (length == 0) return "is not valid UTF-8 text";
    i += length;
  }
  if (has_control_or_line_break(name)) return "holds a control character or a line break";
  if (character_count(name) > kMaxCandidateNameCharacters) {
    return "is longer than " + std::to_string(kMaxCandidateNameCharacters) + " characters";
  }
  return std::nullopt;
}

std::string tidied_name(std::string_view name) {
  const std::string_view trimmed = trim_blanks(name);
  std::string tidied;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    // Looks back in the input, not the output, so of three spaces in a row the first is kept and
    // two are dropped.
    if (trimmed[i] == ' ' && i > 0 && trimmed[i - 1] == ' ') continue;
    tidied += trimmed[i];
  }
  return tidied;
}

std::optional<std::string> person_name_fault(std::string_view name) {
  // Has to come first: it proves the text is well-formed, so each length below is at least 1 and
  // code_point_at stays inside the name.
  if (auto fault = candidate_name_fault(name)) return fault;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = utf8_sequence_length(name, i);
    if (is_look_alike_maker(code_point_at(name, i, length))) {
      return "holds an invisible character, a direction control or a no-break space";
    }
    i += length;
  }
  return std::nullopt;
}
