/*
 * Checks, without opening a window, the pure functions behind the result screen: the percentage,
 * the score sentence, and the mark, color and text of an option line.
 */
#include "quiz/result_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatPercent, EveryScoreOutOfThirty) {
  // The index is the score. Values are rounded to two decimals and a trailing zero is dropped, but
  // one decimal stays: 2 / 30 gives 6.67% and 3 / 30 gives 10.0%.
  const char* const shown[31] = {
      "0.0%",   "3.33%",  "6.67%",  "10.0%",  "13.33%", "16.67%", "20.0%",  "23.33%",
      "26.67%", "30.0%",  "33.33%", "36.67%", "40.0%",  "43.33%", "46.67%", "50.0%",
      "53.33%", "56.67%", "60.0%",  "63.33%", "66.67%", "70.0%",  "73.33%", "76.67%",
      "80.0%",  "83.33%", "86.67%", "90.0%",  "93.33%", "96.67%", "100.0%"};
  for (int score = 0; score <= 30; ++score) {
    EXPECT_EQ(format_percent(score, 30), shown[score]) << "score " << score;
  }
}

TEST(FormatPercent, OtherQuestionCounts) {
  EXPECT_EQ(format_percent(1, 3), "33.33%");
  EXPECT_EQ(format_percent(1, 8), "12.5%");  // a single decimal is not padded
  EXPECT_EQ(format_percent(1, 1), "100.0%");
}

TEST(ResultText, SaysTheScoreOutOfTheCount) {
  EXPECT_EQ(result_text(24, 30), "Results: You scored 24 out of 30.");
  EXPECT_EQ(result_text(0, 30), "Results: You scored 0 out of 30.");
}

TEST(MarkOption, FirstMatchingRuleDecides) {
  // The four rows cover both flags completely; a correct option gets the same mark whether chosen
  // or not.
  const struct {
    bool correct, chosen;
    std::string_view marks;
    std::string_view color;
  } cases[] = {
      {true, true, "\u2714", "green"},   // chosen and correct
      {false, true, "X", "red"},         // chosen and wrong
      {true, false, "\u2714", "green"},  // correct, not chosen
      {false, false, "", "black"},       // neither
  };
  for (const auto& c : cases) {
    const OptionMark mark = mark_option(c.correct, c.chosen);
    EXPECT_EQ(mark.marks, c.marks) << c.correct << "/" << c.chosen;
    EXPECT_EQ(mark.color, c.color) << c.correct << "/" << c.chosen;
  }
}

TEST(OptionLabelText, BracketHoldsTwoCharacters) {
  // The padding counts characters, not UTF-8 bytes: a single mark gets one space, an empty mark
  // two. A leading space in the option itself is kept after the separator.
  EXPECT_EQ(option_label_text({"\u2714", "green"}, "Prior"), "   [\u2714 ] Prior");
  EXPECT_EQ(option_label_text({"X", "red"}, "After"), "   [X ] After");
  EXPECT_EQ(option_label_text({"", "black"}, " Lead"), "   [  ]  Lead");
}
