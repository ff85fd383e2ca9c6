/*
 * Maps a format's name or a path's extension to a BankFormat without opening the file. Names must
 * match exactly, while extensions match in either case.
 */
#include "questions/bank_format.h"

#include <algorithm>
#include <cctype>

std::optional<BankFormat> bank_format_named(std::string_view name) {
  if (name == "gift") return BankFormat::gift;
  if (name == "aiken") return BankFormat::aiken;
  if (name == "json") return BankFormat::json;
  if (name == "moodlexml") return BankFormat::moodlexml;
  return std::nullopt;
}

std::optional<BankFormat> bank_format_of_path(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot alone is no extension, so ".gift" gives nothing. The folder part is already cut
  // off, so neither does "banks.json/list".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "gift") return BankFormat::gift;
  if (extension == "txt") return BankFormat::aiken;
  if (extension == "json") return BankFormat::json;
  if (extension == "xml") return BankFormat::moodlexml;
  return std::nullopt;
}
