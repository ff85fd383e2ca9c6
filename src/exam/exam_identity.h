#pragma once

#include <string>

#include "exam/exam_description.h"

// The text an exam's id is the SHA-256 of: the rules and texts its exam file
// sets, with the identity of the bank it asks, as one JSON object with its
// keys in order. The same exam file over the same bank is the same exam on
// every desk, whatever a desk's own configuration adds; any change to what
// it sets is another version of it.
std::string exam_identity_text(const ExamDescription& exam, const std::string& bank_identity);
