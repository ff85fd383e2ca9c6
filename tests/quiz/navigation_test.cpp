/*
 * Presses the quiz's own buttons and checks that the question index, the screen shown, the
 * recorded answers and the score stay in step. Tests on the Navigation fixture begin on question
 * 1, because its SetUp has already left the intro; the last test stands on plain QuizTest and
 * starts the app with its own questions. Indexes count from 0 and screens from 1, so index 29 goes
 * with "Question 30". An unchanged list of widget paths shows that a screen was not rebuilt, since
 * a new build takes new paths.
 */
#include <gtest/gtest.h>

#include "quiz_fixture.h"

class Navigation : public QuizTest {
 protected:
  void SetUp() override {
    start_app();
    press("Start Quiz and Your Timer");
  }
};

TEST_F(Navigation, PreviousAndNextStopAtTheEnds) {
  const auto first_screen = children();
  press("Previous");
  EXPECT_EQ(app->current_question_index(), 0);
  EXPECT_EQ(children(), first_screen) << "Previous on question 1 must not rebuild";

  press("Next");
  EXPECT_EQ(shown_question_number(), "Question 2");
  press("Previous");
  EXPECT_EQ(shown_question_number(), "Question 1");

  // From index 0, 29 presses reach index 29, the last of 30 questions; one more must change
  // nothing.
  for (int i = 0; i < 29; ++i) press("Next");
  EXPECT_EQ(app->current_question_index(), 29);
  const auto last_screen = children();
  press("Next");
  EXPECT_EQ(app->current_question_index(), 29);
  EXPECT_EQ(children(), last_screen) << "Next on question 30 must not rebuild";
  // Moving about leaves no entry, not even an empty one: that takes a Confirm.
  EXPECT_TRUE(recorded().empty());
}

TEST_F(Navigation, TitleStaysThroughNextAndPreviousAndGoesWithTheFirstConfirm) {
  // A copy, so the path can still be asked after once the label is gone.
  const auto title = app->title_label;
  press("Next");
  press("Next");
  press("Previous");
  EXPECT_EQ(children().front(), title);
  EXPECT_TRUE(title_shown());

  // Two Next and one Previous leave index 1, so this confirms question 2 and shows question 3.
  press("Confirm");
  EXPECT_EQ(shown_question_number(), "Question 3");
  EXPECT_FALSE(title_shown());
  EXPECT_EQ(eval("winfo", "exists", *title), "0");
  press("Previous");
  press("Next");
  EXPECT_FALSE(title_shown());
}

TEST_F(Navigation, ConfirmRecordsAndScoresTheChoice) {
  struct Case {
    const char* name;
    std::optional<std::string> choice;  // none: confirm with nothing chosen
    std::optional<std::string> recorded;
    int score;
  };
  const std::string correct = bank[0].answer;
  // Rests on question 1 not listing its answer first; if it did, the "wrong" row would score 1.
  const std::string wrong = bank[0].options[0];
  const Case cases[] = {
      {"correct", correct, correct, 1},
      {"wrong", wrong, wrong, 0},
      {"nothing chosen", std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts over for each row, so the map holds one entry and no score carries over.
    start_app();
    press("Start Quiz and Your Timer");
    if (c.choice) choose(*c.choice);
    press("Confirm");
    // A Confirm with nothing chosen still leaves an entry, key 0 with no value, which differs from
    // a question never confirmed.
    EXPECT_EQ(recorded(), (std::map<int, std::optional<std::string>>{{0, c.recorded}}));
    EXPECT_EQ(app->answers().score(), c.score);
    EXPECT_EQ(app->current_question_index(), 1);
    EXPECT_EQ(shown_question_number(), "Question 2");
  }
}

TEST_F(Navigation, ConfirmedQuestionComesBackWithNothingChosen) {
  choose(bank[0].answer);
  press("Confirm");
  press("Previous");
  EXPECT_EQ(shown_question_number(), "Question 1");
  ASSERT_TRUE(app->var());
  EXPECT_EQ(tk.get_var(*app->var()), "None");
  for (const auto& child : children()) {
    if (widget_class(child) == "Radiobutton") {
      // Tk draws a radio button as chosen when its -value equals its variable, so no option may
      // match the starting value.
      EXPECT_NE(cget(child, "-value"), tk.get_var(*app->var()));
    }
  }
}

TEST_F(Navigation, NextToTheEndThenConfirmFinishesWithOneAnswer) {
  for (int i = 0; i < 29; ++i) press("Next");
  EXPECT_EQ(shown_question_number(), "Question 30");
  choose(bank[29].answer);
  press("Confirm");
  // One past the last index means the questions are over.
  EXPECT_EQ(app->current_question_index(), 30);
  // The 29 questions passed with Next have no entry; key 29 is the only one.
  EXPECT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded().at(29), bank[29].answer);
  EXPECT_EQ(shown_question_number(), "");
  EXPECT_FALSE(find("Button", "-text", "Confirm"));
}

TEST_F(Navigation, EachBuildHasItsOwnSelectionVariableAndFreesTheLast) {
  const std::string first = *app->var();
  // Chosen but not confirmed, so the check on the second variable also shows that the choice does
  // not carry over.
  choose(bank[0].options[1]);
  press("Next");
  const std::string second = *app->var();
  EXPECT_NE(first, second);
  EXPECT_EQ(eval("info", "exists", first), "0");
  EXPECT_EQ(tk.get_var(second), "None");
}

TEST_F(Navigation, PathNamesAreNeverReused) {
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    for (const auto& child : children()) {
      // The title outlives Next, so its path rightly turns up again.
      if (child != app->title_label) {
        EXPECT_TRUE(seen.insert(child).second) << child;
      }
    }
    press(i % 2 == 0 ? "Next" : "Confirm");
  }
}

// An option may read like what the program uses for "nothing chosen" ("None",
// "No answer", an empty-looking text): the question still starts with no
// option chosen, and Confirm without a choice records nothing and scores 0.
TEST_F(QuizTest, AnOptionReadingLikeNothingChosenIsNeverChosenForTheCandidate) {
  const std::vector<std::string> markers = {"None", "None?", "No answer", "\u00a0", "0"};
  std::vector<Question> questions;
  for (const auto& marker : markers) {
    // The marker is also the right answer: were it taken as chosen, Confirm would score 1 and the
    // total would not be 0.
    questions.emplace_back("Which is right?", std::vector<std::string>{marker, "None??", "Other"},
                           marker);
  }
  start_app(questions, devnull());
  press("Start Quiz and Your Timer");
  for (const auto& marker : markers) {
    SCOPED_TRACE(marker);
    for (const auto& child : children()) {
      if (widget_class(child) == "Radiobutton") {
        EXPECT_NE(cget(child, "-value"), tk.get_var(*app->var())) << "starts chosen";
      }
    }
    press("Confirm");
  }
  EXPECT_EQ(app->answers().score(), 0);
  const std::map<int, std::optional<std::string>> nothing = {{0, std::nullopt},
                                                             {1, std::nullopt},
                                                             {2, std::nullopt},
                                                             {3, std::nullopt},
                                                             {4, std::nullopt}};
  EXPECT_EQ(recorded(), nothing);
  EXPECT_EQ(text(children().at(1)), "0.0%");
}
