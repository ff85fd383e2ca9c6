#include "quiz/display_scale.h"

#include <gtest/gtest.h>

#include "quiz_fixture.h"

TEST(XftDpi, SaneValuesAreTakenAndAbsurdOnesIgnored) {
  const struct {
    const char* text;
    std::optional<double> dpi;
  } cases[] = {
      {"96", 96},
      {"192", 192},
      {" 144\t", 144},
      {"120.5", 120.5},
      {"48", 48},
      {"480", 480},
      {"47.9", std::nullopt},
      {"480.5", std::nullopt},
      {"999", std::nullopt},
      {"4.9e-324", std::nullopt},
      {"0", std::nullopt},
      {"-96", std::nullopt},
      {"abc", std::nullopt},
      {"96dpi", std::nullopt},
      {"", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e9", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_xft_dpi(c.text), c.dpi) << '"' << c.text << '"';
}

TEST(DisplayScale, PixelDistancesFollowTheDotsPerInch) {
  const struct {
    int dpi, standard, scaled;
  } cases[] = {
      {96, 655, 655},   {192, 655, 1310}, {144, 655, 983}, {72, 655, 491},
      {288, 400, 1200}, {120, 5, 6},      {72, 5, 4},      {96, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayScale(c.dpi).px(c.standard), c.scaled) << c.dpi << " dpi, " << c.standard;
  }
  EXPECT_EQ(start_size(DisplayScale(96)).width, 750);
  EXPECT_EQ(start_size(DisplayScale(96)).height, 400);
  EXPECT_EQ(start_size(DisplayScale(192)).width, 1500);
  EXPECT_EQ(start_size(DisplayScale(192)).height, 800);
}

class ScaledScreens : public QuizTest {
 protected:
  // The display as the given dots per inch, and the window at its start
  // size, as the program opens it: never larger than the screen.
  void use_dpi(double dpi) {
    tk.call("tk", "scaling", tk::Obj(Tcl_NewDoubleObj(dpi / 72.0)));
    const StartSize start = start_size(DisplayScale::of(tk));
    tk.call("wm", "geometry", ".",
            std::to_string(std::min(start.width, winfo("screenwidth", "."))) + "x" +
                std::to_string(std::min(start.height, winfo("screenheight", "."))));
  }

  // Lets layout, the window's growth and the window system's answer settle.
  void settle() {
    for (int i = 0; i < 3; ++i) update();
  }

  void expect_wholly_shown(const std::string& path, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(eval("winfo", "ismapped", path), "1") << "unmapped";
    const int x = winfo("rootx", path) - winfo("rootx", ".");
    const int y = winfo("rooty", path) - winfo("rooty", ".");
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + winfo("width", path), winfo("width", "."));
    EXPECT_LE(y + winfo("height", path), winfo("height", "."));
  }

  void expect_buttons_shown(const std::string& screen) {
    for (const char* text : {"Previous", "Next", "Confirm"}) {
      const auto button = find("Button", "-text", text);
      ASSERT_TRUE(button) << screen;
      expect_wholly_shown(*button, screen + ", " + text);
    }
  }

  // Every screen of a run: intro, the thirty questions with the title, again
  // without it, and the result screen with the answer sheet's heading in view.
  void walk_every_screen() {
    settle();
    const auto start = find("Button", "-text", "Start Quiz and Your Timer");
    ASSERT_TRUE(start);
    expect_wholly_shown(*start, "intro");
    press("Start Quiz and Your Timer");
    for (int pass = 0; pass < 2; ++pass) {
      for (int position = 0; position < static_cast<int>(bank.size()); ++position) {
        settle();
        expect_buttons_shown("question " + std::to_string(position + 1) +
                             (pass == 0 ? " with the title" : " without the title"));
        if (HasFatalFailure()) return;
        if (position + 1 < static_cast<int>(bank.size())) press("Next");
      }
      if (pass == 0) {
        for (std::size_t i = 1; i < bank.size(); ++i) press("Previous");
        press("Confirm");
        press("Previous");
      }
    }
    press("Confirm");
    ASSERT_EQ(app->current_question_index(), static_cast<int>(bank.size()));
    settle();
    const std::string container = children().at(3);
    const std::string canvas = children(container).at(0);
    const std::string heading = children(children(canvas).at(0)).at(0);
    ASSERT_EQ(text(heading), "Answer Sheet");
    expect_wholly_shown(heading, "the answer sheet's heading");
    // Inside the part of the canvas that is shown, too.
    EXPECT_LE(winfo("rooty", heading) + winfo("height", heading),
              winfo("rooty", canvas) + winfo("height", canvas));
  }
};

class EveryScale : public ScaledScreens, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(DotsPerInch, EveryScale, ::testing::Values(72, 120, 144, 192, 288));

TEST_P(EveryScale, NoScreenHidesItsButtons) {
  use_dpi(GetParam());
  start_app();
  walk_every_screen();
  // Fonts and the layout grew together: the window opened at its scaled
  // size, or as wide as the screen when that is narrower.
  EXPECT_GE(winfo("width", "."),
            std::min(DisplayScale(GetParam()).px(750), winfo("screenwidth", ".")));
}

TEST_F(ScaledScreens, AtTheStandardScaleTheWindowNeverChangesSize) {
  use_dpi(96);
  start_app();
  walk_every_screen();
  EXPECT_EQ(winfo("width", "."), 750);
  EXPECT_EQ(winfo("height", "."), 400);
}

TEST_F(ScaledScreens, ScalingIsReadAtWholeDotsPerInch) {
  // What a 96-dpi X server reports after rounding its size to whole millimetres.
  tk.call("tk", "scaling", tk::Obj(Tcl_NewDoubleObj(1280.0 / 339.0 * 25.4 / 72.0)));
  EXPECT_EQ(DisplayScale::of(tk).dpi(), 96);
  EXPECT_EQ(DisplayScale::of(tk).px(655), 655);
}

// Scaled past what the screen holds (3x on the test screen), a long prompt
// and its options still wrap within the window, on the question screen and
// on the answer sheet: no line is cut off at the window's edges.
TEST_F(ScaledScreens, TextWrapsWithinTheWindowWhateverTheScale) {
  use_dpi(288);
  std::string prompt;
  for (int i = 0; i < 40; ++i) prompt += "Which of these words is the right one? ";
  start_app({Question{prompt, {prompt + "A", "B"}, "B"}}, devnull());
  const auto every_text_fits = [&](const std::string& screen) {
    std::vector<std::string> widgets = children();
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      const auto inner = children(widgets[i]);
      widgets.insert(widgets.end(), inner.begin(), inner.end());
      const std::string kind = widget_class(widgets[i]);
      if (kind != "Label" && kind != "Radiobutton") continue;
      EXPECT_LE(winfo("reqwidth", widgets[i]), winfo("width", "."))
          << screen << ": " << text(widgets[i]).substr(0, 40);
    }
  };
  press("Start Quiz and Your Timer");
  settle();
  every_text_fits("the question");
  app->check_answer();  // Confirm: the question is so tall its buttons scroll with it
  settle();
  every_text_fits("the result");
}

// A question with more options than the window holds: the window grows to
// show its buttons, and never beyond the screen.
TEST_F(ScaledScreens, TheWindowGrowsForALongQuestionUpToTheScreen) {
  use_dpi(96);
  for (const int options : {12, 200}) {
    SCOPED_TRACE(std::to_string(options) + " options");
    std::vector<std::string> texts;
    for (int i = 0; i < options; ++i) texts.push_back("Option " + std::to_string(i + 1));
    start_app({Question{" A long question?", texts, texts[0]}}, devnull());
    press("Start Quiz and Your Timer");
    settle();
    const int screen_height = winfo("screenheight", ".");
    EXPECT_GT(winfo("height", "."), 400);
    EXPECT_LE(winfo("height", "."), screen_height);
    EXPECT_EQ(winfo("width", "."), 750);
    if (options == 12) expect_buttons_shown("question 1");
  }
}
