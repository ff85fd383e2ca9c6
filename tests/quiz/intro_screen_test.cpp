/*
 * Checks the window before the quiz starts and just after: its title and size, the intro's widgets
 * with their fonts, colours and packing, and what the start button puts in their place. Each test
 * starts the app and reads the live widgets back from Tk, so the expected values are the strings
 * Tk reports. Widgets are taken from children() by position, so their order counts.
 */
#include <gtest/gtest.h>

#include "quiz_fixture.h"

using IntroScreen = QuizTest;

TEST_F(IntroScreen, WindowIsTitledAndSized) {
  start_app();
  // Tk applies a requested size while it handles events, so the size is read only after an update.
  update();
  EXPECT_EQ(eval("wm", "title", "."), "Multiple Choice Quiz");
  // wm geometry answers WIDTHxHEIGHT+X+Y: the first 8 characters leave out the position, which may
  // differ from run to run.
  EXPECT_EQ(eval("wm", "geometry", ".").substr(0, 8), "750x400+");
  EXPECT_EQ(winfo("width", "."), 750);
  EXPECT_EQ(winfo("height", "."), 400);
}

TEST_F(IntroScreen, ShowsExactlyTheThreeIntroWidgets) {
  start_app();
  const auto widgets = children();
  // An assertion that stops the test, because widgets[0] to widgets[2] are read below.
  ASSERT_EQ(classes_of_children(), (std::vector<std::string>{"Label", "Label", "Button"}));
  EXPECT_FALSE(app->title_label.has_value());

  const auto& title = widgets[0];
  EXPECT_EQ(text(title), "Welcome to Veradune!");
  EXPECT_EQ(cget(title, "-font"), "Arial 20 bold");
  EXPECT_EQ(cget(title, "-fg"), "navy");
  EXPECT_EQ(cget(title, "-bg"), "white");
  EXPECT_EQ(cget(title, "-wraplength"), "750");
  EXPECT_EQ(cget(title, "-justify"), "center");

  const auto& message = widgets[1];
  EXPECT_EQ(text(message),
            "The test will have 30 questions to be completed in 40 minutes.\n \n"
            "The system will score the exam and will generate a \n"
            "Provider Competency Examination Completion Certificate.\n \n \n"
            "Click 'Start Quiz' when you're ready!");
  EXPECT_EQ(cget(message, "-font"), "Arial 14");
  EXPECT_EQ(cget(message, "-bg"), "white");
  EXPECT_EQ(cget(message, "-justify"), "center");
  EXPECT_EQ(cget(message, "-wraplength"), "0");  // toolkit default

  const auto& start = widgets[2];
  EXPECT_EQ(text(start), "Start Quiz and Your Timer");
  EXPECT_EQ(cget(start, "-font"), "Arial 14");
  EXPECT_EQ(cget(start, "-bg"), "#007ACC");
  EXPECT_EQ(cget(start, "-fg"), "white");
  EXPECT_EQ(cget(start, "-padx"), "10");
  EXPECT_EQ(cget(start, "-pady"), "5");

  const int pady[] = {30, 10, 30};
  for (int i = 0; i < 3; ++i) {
    auto info = pack_info(widgets[i]);
    EXPECT_EQ(info["-side"], "top");
    EXPECT_EQ(info["-anchor"], "center");
    EXPECT_EQ(info["-pady"], std::to_string(pady[i]));
    EXPECT_EQ(info["-padx"], "0");
    EXPECT_EQ(info["-fill"], "none");
    EXPECT_EQ(info["-expand"], "0");
  }
  // The main window keeps the toolkit's default background.
  EXPECT_EQ(cget(".", "-bg"), "#d9d9d9");
}

TEST_F(IntroScreen, StartButtonShowsTheTitleAboveQuestionOne) {
  start_app();
  const auto intro = children();
  press("Start Quiz and Your Timer");

  // The paths were taken before the press; winfo exists can still be asked about a destroyed
  // widget, and answers 0.
  for (const auto& widget : intro) EXPECT_EQ(eval("winfo", "exists", widget), "0");
  const auto widgets = children();
  ASSERT_GE(widgets.size(), 2u);
  EXPECT_EQ(widgets[0], app->title_label);
  EXPECT_EQ(text(widgets[0]), "Multiple Choice Quiz");
  EXPECT_EQ(cget(widgets[0], "-font"), "Arial 20 bold");
  EXPECT_EQ(cget(widgets[0], "-fg"), "navy");
  EXPECT_EQ(cget(widgets[0], "-bg"), "white");
  // Two numbers are the space above and below: 10 over the title, 20 under it.
  EXPECT_EQ(pack_info(widgets[0])["-pady"], "10 20");
  EXPECT_EQ(pack_info(widgets[0])["-anchor"], "center");
  EXPECT_EQ(text(widgets[1]), "Question 1");
  EXPECT_EQ(app->current_question_index(), 0);
}

TEST_F(IntroScreen, ClearScreenOnAnEmptyWindowDoesNothing) {
  start_app();
  app->clear_screen();
  EXPECT_TRUE(children().empty());
  // The first call removed the intro; this one meets a window with no children.
  app->clear_screen();
  EXPECT_TRUE(children().empty());
}
