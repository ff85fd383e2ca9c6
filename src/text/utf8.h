#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence at text[i], or 0 if there is
// none (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// The number of characters (code points) in valid UTF-8 text.
std::size_t character_count(std::string_view text);

// Text without the blanks (spaces, tabs, line ends) at either end.
std::string_view trim_blanks(std::string_view text);
