/*
 * Fills a quiz with texts full of Tcl syntax and checks that they are displayed, chosen and
 * recorded unchanged. The variable ::ran serves as the alarm: it comes into being only if a
 * bracketed part is evaluated.
 */
#include <gtest/gtest.h>

#include "quiz_fixture.h"

// Texts that would do something if the toolkit ever parsed them as script.
class ScriptLikeTexts : public QuizTest {
 protected:
  void SetUp() override {
    // With x set, a substituted $x would show up as a different text instead of raising an error.
    tk.set_var("x", "substituted");
    start_app(
        {Question(" [set ::ran prompt] $x {unbalanced \\ \"quoted\" \u00e9\u2019",
                  {"[exit 3]", "$x", "{", "}", "\\", "\"", "caf\u00e9 \u2714 [set ::ran option]"},
                  "$x"),
         Question(" Second", {"a", "b"}, "b")},
        devnull());
    press("Start Quiz and Your Timer");
  }
};

TEST_F(ScriptLikeTexts, AreShownAsTheyStandAndNeverRun) {
  const auto widgets = children();
  EXPECT_EQ(text(widgets[2]), bank[0].prompt);
  const auto& options = bank[0].options;
  for (std::size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(text(widgets[3 + i]), options[i]);
    EXPECT_EQ(cget(widgets[3 + i], "-value"), options[i]);
  }
  EXPECT_EQ(eval("info", "exists", "::ran"), "0");
}

TEST_F(ScriptLikeTexts, ChosenAsAnswersTheyAreRecordedVerbatim) {
  choose("$x");
  press("Confirm");
  EXPECT_EQ(recorded().at(0), "$x");
  EXPECT_EQ(app->answers().score(), 1);

  // Going back confirms the same question again, so position 0 must hold the new text and the
  // score must drop to 0.
  press("Previous");
  choose("[exit 3]");
  press("Confirm");
  EXPECT_EQ(recorded().at(0), "[exit 3]");
  EXPECT_EQ(app->answers().score(), 0);

  press("Previous");
  choose("caf\u00e9 \u2714 [set ::ran option]");
  press("Confirm");
  EXPECT_EQ(recorded().at(0), "caf\u00e9 \u2714 [set ::ran option]");
  EXPECT_EQ(eval("info", "exists", "::ran"), "0");
}
