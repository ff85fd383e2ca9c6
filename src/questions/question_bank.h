#pragma once

#include <vector>

#include "questions/question.h"

// The thirty questions of the exam, in order. A question's 0-based position is
// its identity everywhere; users see position + 1.
using QuestionBank = std::vector<Question>;

QuestionBank make_question_bank();
