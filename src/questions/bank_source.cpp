/*
 * Validates a file's bytes, then builds the readers' text and a sorted table of line starts, which
 * position searches.
 */
#include "questions/bank_source.h"

#include <algorithm>

#include "text/utf8.h"

BankSource::BankSource(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);

  int line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, i);
    if (length == 0) {
      const auto column = character_count(bytes.substr(line_start, i - line_start)) + 1;
      throw BankError({line, static_cast<int>(column)}, "not valid UTF-8 text");
    }
    if (bytes[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
    i += length;
  }

  text_.reserve(bytes.size());
  line_starts_.push_back(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A carriage return not followed by a line feed stays in the text.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text_ += bytes[i];
    if (bytes[i] == '\n') line_starts_.push_back(text_.size());
  }
}

TextPosition BankSource::position(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::size_t line_index = static_cast<std::size_t>(after - line_starts_.begin()) - 1;
  const std::size_t start = line_starts_[line_index];
  const auto column = character_count(std::string_view(text_).substr(start, offset - start)) + 1;
  return {static_cast<int>(line_index) + 1, static_cast<int>(column)};
}
