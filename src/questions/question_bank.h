#pragma once

#include <vector>

#include "questions/question.h"

// A bank's questions, in order (the built-in bank's are thirty). A question's
// 0-based position is its identity everywhere; users see position + 1.
using QuestionBank = std::vector<Question>;

QuestionBank make_question_bank();
