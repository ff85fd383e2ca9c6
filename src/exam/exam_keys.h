#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "exam/exam_description.h"

// The keys only an exam file holds: title, organisation, intro, intro-file,
// certificate-title, show-answers and attempts.
bool is_exam_key(std::string_view key);
std::string exam_key_list();

// Checks the value and sets the key; returns what is wrong otherwise, to
// follow "'key' " ("needs ..."). intro-file is read from folder when relative.
std::optional<std::string> set_exam_key(ExamDescription& exam, std::string_view key,
                                        const std::string& value, const std::string& folder);
