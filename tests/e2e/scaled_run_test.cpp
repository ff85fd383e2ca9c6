// The built binary on displays of another density than the standard one.
#include <unistd.h>

#include <filesystem>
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
      {"Xft.dpi: 192\n", 1500, 800},
      {"Xft.dpi: 144\n", 1125, 600},
      {"Xft.dpi: 96\n", 750, 400},
      {"Xft.antialias: 1\n", 750, 400},  // no Xft.dpi: the server's own 96
      {"Xft.dpi: 0\n", 750, 400},
      {"Xft.dpi: -192\n", 750, 400},
      {"Xft.dpi: big\n", 750, 400},
      {"Xft.dpi: 5000\n", 750, 400},
      {"Xft.dpi: 999\n", 750, 400},
      {"Xft.dpi: 4.9e-324\n", 750, 400},
      // Five times the standard scale: never larger than the screen.
      {"Xft.dpi: 480\n", 1600, 1000},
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

// The user's X resources set widget options, and Tk runs some of them as
// script: none reaches inside the exam.
TEST_F(DesktopScale, XResourcesNeverReachAWidget) {
  const std::string folder = ::testing::TempDir() + "/quiz-resources-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  load_resources("*Entry.xScrollCommand: exec touch " + folder + "/entry-ran\n" +
                 "*Radiobutton.command: exec touch " + folder + "/radio-ran\n" +
                 "*Button.command: exec touch " + folder + "/button-ran\n" + "*background: red\n");
  XSession x;
  QuizProcess quiz({}, QuizProcess::Stdout::Capture, {"--certificate", folder});
  const Window window = x.find_window(kTitle);
  ASSERT_NE(window, 0u);
  // The name typed (the entry scrolls), Tab to Start, Start, Tab to the first
  // option, chosen.
  for (const std::vector<std::string>& keys :
       {std::vector<std::string>{"type", "--delay", "20", "Ada Lovelace"},
        {"key", "--delay", "100", "Tab", "space", "Tab", "space"}}) {
    std::vector<std::string> args = {"xdotool", "windowfocus", "--sync", std::to_string(window)};
    ASSERT_EQ(run_command(args), 0);
    args = {"xdotool"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(run_command(args), 0);
  }
  const std::string shot = folder + "/question.png";
  ASSERT_EQ(run_command({"import", "-window", std::to_string(window), shot}), 0);
  // The window's background at its top left corner: the toolkit's grey, not red.
  EXPECT_EQ(run_command(
                {"sh", "-c", "convert '" + shot + "[1x1+2+2]' -depth 8 txt:- | grep -q '#D9D9D9'"}),
            0);
  x.request_close(window);
  EXPECT_EQ(quiz.wait(), 0);
  EXPECT_EQ(quiz.read_stderr(), "");
  for (const char* ran : {"entry-ran", "radio-ran", "button-ran"}) {
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + ran)) << ran;
  }
  load_resources("");
  std::filesystem::remove_all(folder);
}
