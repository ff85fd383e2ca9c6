// The built binary on displays of another density than the standard one.
#include <fstream>

#include "e2e/private_display.h"
#include "e2e/user_run.h"

namespace {

// Constructed before the fixture that connects to the display.
template <int kWidth, int kHeight, int kDpi>
struct OwnDisplay {
  PrivateDisplay display{kWidth, kHeight, kDpi};
};

}  // namespace

// A server that reports 192 dots per inch, as a high-density panel does.
class HighDensityRun : private OwnDisplay<1600, 1800, 192>, public UserRun {};

TEST_F(HighDensityRun, WholeExamByKeyboardAndMouse) {
  start();
  const auto g = x.geometry(window);
  EXPECT_EQ(g.width, 1500);
  EXPECT_EQ(g.height, 800);
  save_screenshot(window, QUIZ_ARTIFACTS, "192dpi-01-intro");

  press("Start Quiz and Your Timer");
  save_screenshot(window, QUIZ_ARTIFACTS, "192dpi-02-question-1");
  answer_question_1_by_keyboard();

  // The rest by mouse: question 2 wrong, the others right.
  choose(bank[1].options[1]);
  press("Confirm");
  for (std::size_t q = 2; q < 29; ++q) {
    if (q == 27) save_screenshot(window, QUIZ_ARTIFACTS, "192dpi-03-question-28");
    choose(bank[q].answer);
    press("Confirm");
  }
  choose(bank[29].answer);
  press("Confirm");
  save_screenshot(window, QUIZ_ARTIFACTS, "192dpi-04-result");
  EXPECT_EQ(twin_text(1), "96.67%");
  EXPECT_EQ(twin_text(2), "Results: You scored 29 out of 30.");

  const auto container = tk.children(".").at(3);
  const auto canvas = tk.children(container).at(0);
  click_at(screen_point(canvas), 5, 300);
  tk.call(canvas, "yview", "moveto", "1.0");
  expect_same_screen("after the wheel scrolled down");
  save_screenshot(window, QUIZ_ARTIFACTS, "192dpi-05-result-sheet-end");

  EXPECT_EQ(close_window(), 0);
  const std::string listing = expected_listing(bank);
  EXPECT_EQ(quiz->read_stdout(), listing + listing);
  EXPECT_EQ(quiz->read_stderr(), "");
}

// A 96-dpi server whose desktop asks for another scale through Xft.dpi in the
// resource database, as GNOME, KDE and Xfce do.
class DesktopScale : private OwnDisplay<1600, 1000, 96>, public ::testing::Test {
 protected:
  void load_resources(const std::string& resources) {
    const std::string file = ::testing::TempDir() + "/quiz-xresources";
    std::ofstream(file) << resources;
    ASSERT_EQ(run_command({"xrdb", "-nocpp", "-load", file}), 0);
  }
};

TEST_F(DesktopScale, XftDpiSetsTheWindowsStartSize) {
  const struct {
    const char* resources;
    int width, height;
  } cases[] = {
      {"Xft.dpi: 192\n", 1500, 800},    {"Xft.dpi: 144\n", 1125, 600}, {"Xft.dpi: 96\n", 750, 400},
      {"Xft.antialias: 1\n", 750, 400},  // no Xft.dpi: the server's own 96
      {"Xft.dpi: 0\n", 750, 400},       {"Xft.dpi: -192\n", 750, 400}, {"Xft.dpi: big\n", 750, 400},
      {"Xft.dpi: 5000\n", 750, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resources);
    load_resources(c.resources);
    XSession x;
    QuizProcess quiz;
    const Window window = x.find_window(kTitle);
    ASSERT_NE(window, 0u);
    const auto g = x.geometry(window);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    x.request_close(window);
    EXPECT_EQ(quiz.wait(), 0);
    EXPECT_EQ(quiz.read_stderr(), "");
  }
}
