#pragma once

#include <optional>
#include <string>
#include <string_view>

// A candidate's name is checked where it enters (the command line, the
// intro's entry field): it goes into every record, the export and the
// certificate, so it must be text all of them can carry and show as one line.
inline constexpr std::size_t kMaxCandidateNameCharacters = 200;

// Why the name cannot be a candidate's name ("holds a control character",
// say, to follow "the name "), or nothing when it can.
std::optional<std::string> candidate_name_fault(std::string_view name);
