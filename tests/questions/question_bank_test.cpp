/*
 * Pins the built question bank to known content, so an edit that moves, drops or retypes an entry
 * fails a test. The tests read one shared bank and change nothing in it, so they can run in any
 * order. Expected values are tied to a question's position, so reordering the bank means updating
 * them too.
 */
#include "questions/question_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Built on the first call and then reused, so the returned references stay valid across tests.
const QuestionBank& bank() {
  static const QuestionBank questions = make_question_bank();
  return questions;
}

// Number (1-based) of the correct option of each question, in bank order.
constexpr int kCorrectOption[30] = {4, 1, 4, 4, 4, 2, 5, 4, 2, 2, 2, 3, 1, 1, 1,
                                    4, 1, 2, 5, 1, 1, 5, 5, 1, 1, 1, 1, 1, 1, 1};

const std::string kRightQuote = "\u2019";

}  // namespace

TEST(QuestionBank, HoldsThirtyQuestionsAnd116Options) {
  ASSERT_EQ(bank().size(), 30u);
  std::size_t options = 0;
  for (const auto& q : bank()) options += q.options.size();
  EXPECT_EQ(options, 116u);
}

TEST(QuestionBank, EveryAnswerIsExactlyOneOptionAtItsKnownPlace) {
  for (std::size_t i = 0; i < bank().size(); ++i) {
    const Question& q = bank()[i];
    SCOPED_TRACE("question " + std::to_string(i + 1));
    EXPECT_EQ(std::count(q.options.begin(), q.options.end(), q.answer), 1);
    const auto found = std::find(q.options.begin(), q.options.end(), q.answer);
    // Turns the iterator into a 1-based place. An answer missing from four options gives 5, one
    // past the last.
    EXPECT_EQ(found - q.options.begin() + 1, kCorrectOption[i]);
    EXPECT_EQ(std::set<std::string>(q.options.begin(), q.options.end()).size(), q.options.size())
        << "option texts repeat";
  }
}

// These sizes add up to the total checked above: 4 x 2 + 4 x 5 + 22 x 4 = 116.
TEST(QuestionBank, OptionCountsAndTrueFalseQuestions) {
  for (std::size_t i = 0; i < bank().size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const auto& options = bank()[i].options;
    SCOPED_TRACE("question " + std::to_string(number));
    if (number == 10 || number == 13 || number == 17 || number == 18) {
      EXPECT_EQ(options, (std::vector<std::string>{"True", "False"}));
    } else if (number == 7 || number == 19 || number == 22 || number == 23) {
      EXPECT_EQ(options.size(), 5u);
    } else {
      EXPECT_EQ(options.size(), 4u);
    }
  }
}

TEST(QuestionBank, TextsKeepTheirSpacesAndQuotationMarks) {
  for (const auto& q : bank()) EXPECT_EQ(q.prompt.front(), ' ') << q.prompt;

  // Comparison is exact, so the leading space counts. Index 7 is question 8.
  EXPECT_EQ(bank()[7].options[0], " Personal Attendant Services/Habilitation");
  EXPECT_NE(bank()[7].answer, bank()[7].options[0]);
  EXPECT_EQ(bank()[11].options[1], "The next business day ");
  EXPECT_NE(bank()[11].answer, bank()[11].options[1]);
  EXPECT_EQ(bank()[20].options[3], "Multiple choice");

  EXPECT_EQ(bank()[16].prompt, " A request for a program provider to manage an individual" +
                                   kRightQuote + "s funds must be in writing:");
  for (std::size_t i = 0; i < bank().size(); ++i) {
    const bool has_quote = bank()[i].prompt.find(kRightQuote) != std::string::npos;
    // Zero-based indexes: questions 17, 21, 26 and 28 must contain the curly apostrophe, and the
    // others must not.
    EXPECT_EQ(has_quote, i == 16 || i == 20 || i == 25 || i == 27) << "question " << i + 1;
  }
}

TEST(QuestionBank, NoOptionIsOneOfTheSentinelAnswers) {
  for (const auto& q : bank()) {
    for (const auto& option : q.options) {
      // Only the whole text is barred; a longer option that starts with "None" still passes.
      EXPECT_NE(option, "None");
      EXPECT_NE(option, "No answer");
    }
  }
}
