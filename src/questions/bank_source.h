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
