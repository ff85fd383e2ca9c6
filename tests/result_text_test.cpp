/*
 * Checks that the question bank is built with exactly 30 questions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "questions/question_bank.h"

TEST(QuestionBank, Placeholder2) { EXPECT_EQ(make_question_bank().size(), 30u); }
