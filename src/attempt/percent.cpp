#include "attempt/percent.h"

#include <charconv>

std::string format_percent(int score, int count) {
  const double percent = static_cast<double>(score) / count * 100;
  // Round on the exact double value, then read the rounded text back so that
  // the shortest form of the rounded value is what gets shown.
  char buffer[64];
  auto rounded_end =
      std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 2).ptr;
  double rounded = 0;
  std::from_chars(buffer, rounded_end, rounded);
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  text += '%';
  return text;
}
