/*
 * Each test starts the built program with start, drives it through its real window, and usually
 * ends by closing it and checking its exit status and output. start has to come first, since it
 * sets the window, the twin and the process that the other helpers use. press and choose act on
 * both the program and the twin and throw at the first differing screen, so a test gets no further
 * than that. A bare click_at reaches only the real window, so the twin must then be moved by hand
 * before the two are compared.
 */
#include "e2e/user_run.h"

TEST_F(UserRun, OpensTitledAndSizedAndClosesQuietlyOnTheIntroScreen) {
  start();
  const auto g = x.geometry(window);
  EXPECT_EQ(g.width, 750);
  EXPECT_EQ(g.height, 400);
  // icon_size gives {0, 0} when the window has no icon, so a missing icon fails here too.
  EXPECT_EQ(x.icon_size(window), (std::pair<long, long>{48, 48})) << "the task bar icon";
  save_screenshot(window, QUIZ_ARTIFACTS, "01-intro");
  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(quiz->read_stdout(), "");
  EXPECT_EQ(quiz->read_stderr(), "");
}

TEST_F(UserRun, ClosesOnAQuestionScreen) {
  start();
  press("Start Quiz and Your Timer");
  press("Next");
  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(quiz->read_stdout(), "");
}

TEST_F(UserRun, WholeRunByMouseToTheResultScreen) {
  start();
  press("Start Quiz and Your Timer");
  save_screenshot(window, QUIZ_ARTIFACTS, "02-question-1");
  press("Previous");  // nothing before question 1
  choose(bank[0].answer);
  press("Confirm");  // right
  save_screenshot(window, QUIZ_ARTIFACTS, "03-question-2");
  choose(bank[1].options[1]);
  press("Confirm");  // wrong
  press("Confirm");  // question 3 with nothing chosen
  press("Next");     // question 4 skipped
  press("Previous");
  press("Next");
  // q counts from zero, so this answers questions 5 to 29, 25 in all. The steps before it must
  // leave question 5 on the screen, or choose would find no such option in the twin.
  for (std::size_t q = 4; q < 29; ++q) {
    choose(bank[q].answer);
    press("Confirm");
  }
  press("Next");  // nothing after question 30
  choose(bank[29].answer);
  save_screenshot(window, QUIZ_ARTIFACTS, "04-question-30");
  press("Confirm");
  save_screenshot(window, QUIZ_ARTIFACTS, "05-result");

  // 27 right: questions 1 and 5 to 30.
  EXPECT_EQ(twin_text(0), "Your Test Score is");
  EXPECT_EQ(twin_text(1), "90.0%");
  EXPECT_EQ(twin_text(2), "Results: You scored 27 out of 30.");

  // The result screen's children are taken by position: three texts, then the frame holding the
  // canvas and its scroll bar. A widget added before them shifts these indexes.
  const auto container = tk.children(".").at(3);
  const auto canvas = tk.children(container).at(0);
  const auto scrollbar = tk.children(container).at(1);

  // Button 5 is one wheel step down and button 4 one step up. The twin gets no wheel events, so
  // yview moves it straight to the same end.
  click_at(screen_point(canvas), 5, 300);  // wheel down, well past the end
  tk.call(canvas, "yview", "moveto", "1.0");
  expect_same_screen("after the wheel scrolled down");
  save_screenshot(window, QUIZ_ARTIFACTS, "06-result-sheet-end");

  click_at(screen_point(canvas), 4, 300);
  tk.call(canvas, "yview", "moveto", "0.0");
  expect_same_screen("after the wheel scrolled up");

  // The scroll bar: pages through the trough, then the last steps on the arrow.
  const int height = std::stoi(std::string(tk.call("winfo", "height", scrollbar).str()));
  // Trough clicks do nothing more once the slider lies under the pointer, which can be short of
  // the end. The arrow clicks 5 pixels from the bottom cover what is left.
  click_at(screen_point(scrollbar, {}, height - 24), 1, 60);
  click_at(screen_point(scrollbar, {}, height - 5), 1, 30);
  tk.call(canvas, "yview", "moveto", "1.0");
  expect_same_screen("after the scroll bar scrolled down");

  // Resized on the result screen: the listing is not written again.
  ASSERT_EQ(xdotool({"windowsize", "--sync", std::to_string(window), "900", "650"}), 0);
  ASSERT_EQ(xdotool({"windowsize", "--sync", std::to_string(window), "760", "420"}), 0);
  EXPECT_EQ(close_window(), 0);
  const std::string listing = expected_listing(bank);
  // This run is expected to print the listing exactly twice, so one more copy caused by the
  // resizing would fail.
  EXPECT_EQ(quiz->read_stdout(), listing + listing);
  EXPECT_EQ(quiz->read_stderr(), "");
}

TEST_F(UserRun, KeyboardChoosesAndConfirms) {
  start();
  press("Start Quiz and Your Timer");
  answer_question_1_by_keyboard();
  EXPECT_EQ(close_window(), 0);
}

class UnreadOutput : public UserRun, public ::testing::WithParamInterface<QuizProcess::Stdout> {};

// The body below runs once for each of these modes, which it hands to start as the program's
// standard output.
INSTANTIATE_TEST_SUITE_P(ClosedOrReaderGone, UnreadOutput,
                         ::testing::Values(QuizProcess::Stdout::Closed,
                                           QuizProcess::Stdout::PipeClosedAtOnce));

TEST_P(UnreadOutput, StillReachesTheResultAndClosesCleanly) {
  start(GetParam());
  press("Start Quiz and Your Timer");
  // 29 steps lead from question 1 to question 30, where Confirm ends the exam with nothing
  // answered.
  for (int i = 0; i < 29; ++i) press("Next");
  press("Confirm");
  EXPECT_EQ(twin_text(0), "Your Test Score is");
  EXPECT_EQ(close_window(), 0);
  // The listing has nowhere to go in these runs, and that must neither stop the program nor be
  // reported on standard error.
  EXPECT_EQ(quiz->read_stderr(), "");
}
