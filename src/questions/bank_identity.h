#pragma once

#include <span>
#include <string>

#include "questions/question.h"

// The text the bank's identity is the SHA-256 of, so that a kept answer can
// always be tied to the exact question asked: each text as its length in
// bytes, a colon and its UTF-8 bytes, in this order for every question: the
// prompt, the number of options (as text), each option, the answer.
std::string canonical_bank_text(std::span<const Question> questions);
