#pragma once

#include <span>
#include <string>

#include "questions/question.h"

// The bank's identity: the SHA-256, in hex, of a canonical serialisation of
// its questions, so that a kept answer can always be tied to the exact
// question asked. The serialisation is each text as its length in bytes, a
// colon and its UTF-8 bytes, in this order for every question: the prompt,
// the number of options (as text), each option, the answer.
std::string bank_sha256(std::span<const Question> questions);

// The serialisation itself.
std::string canonical_bank_text(std::span<const Question> questions);
