#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "questions/bank_error.h"

// A bank file's text as the readers see it: checked to be UTF-8, without a
// byte-order mark, with CRLF line ends made LF. Offsets into text() map back
// to lines and columns of the file.
class BankSource {
 public:
  explicit BankSource(std::string_view bytes);  // throws BankError

  const std::string& text() const { return text_; }
  TextPosition position(std::size_t offset) const;

 private:
  std::string text_;
  std::vector<std::size_t> line_starts_;
};

// The length of the well-formed UTF-8 sequence at text[i], or 0 if there is
// none (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// The number of characters (code points) in valid UTF-8 text.
std::size_t character_count(std::string_view text);

// Text without the blanks (spaces, tabs, line ends) at either end.
std::string_view trim_blanks(std::string_view text);
