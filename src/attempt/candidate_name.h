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

// A person's or a desk's name as it enters (typed at the intro, --candidate,
// --desk): the blanks around it gone, each run of spaces within made one.
std::string tidied_name(std::string_view name);

// Why a tidied name cannot name a person or a desk: beside
// candidate_name_fault's reasons, characters that make two names look the
// same (invisible ones, direction controls, no-break spaces). The joiners
// U+200C and U+200D stay: Persian and Indic names are spelt with them. The
// server holds names to the same rules.
std::optional<std::string> person_name_fault(std::string_view name);
