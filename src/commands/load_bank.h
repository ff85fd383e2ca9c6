#pragma once

#include <optional>

#include "exam/options.h"
#include "questions/question_bank.h"

// The bank the exam asks: the built-in one, or a file checked whole. A bank
// that cannot be read is named with its place on one line, and nothing is
// returned (exit status 2); the questions of a mixed bank left out are
// named, one line each. Throws when a module it needs cannot be loaded.
std::optional<QuestionBank> load_bank(const Options& options);
