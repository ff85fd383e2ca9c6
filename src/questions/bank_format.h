#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file formats a question bank can be read from and written to.
enum class BankFormat { gift, aiken, json, moodlexml };

// "gift", "aiken", "json" or "moodlexml"; nothing for any other name.
std::optional<BankFormat> bank_format_named(std::string_view name);

// The format a file's extension names: .gift, .txt (Aiken), .json or .xml
// (Moodle XML).
std::optional<BankFormat> bank_format_of_path(std::string_view path);
