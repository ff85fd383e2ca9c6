#pragma once
// The built binary on an X server, driven only by real input events
// (xdotool), closed the way a window manager's close button closes it.
//
// Where to click is learnt from a layout twin: a QuizApp run in this process
// on the same display, shown below the real window, which takes every action
// the real program is given. After each action the two windows must be equal
// pixel for pixel, so the real program shows exactly what the in-process
// tests have checked, widget by widget.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "e2e/process.h"
#include "e2e/x11.h"
#include "questions/question_bank.h"
#include "quiz/display_scale.h"
#include "quiz/quiz_app.h"
#include "tk/interp.h"

inline const std::string kTitle = "Multiple Choice Quiz";

inline std::string expected_listing(const QuestionBank& bank) {
  std::string listing;
  for (std::size_t i = 0; i < bank.size(); ++i) {
    listing += "\nQ" + std::to_string(i + 1) + ". " + bank[i].prompt + "\n";
  }
  return listing;
}

// The intro of a run given a bank, a limit, a pass mark, a certificate or a
// draw: the standard welcome over the facts (written out by each test, a line
// each) and the start button's own label.
// The twin of a desk's exam screens: the program's own, but for the pause
// after each screen, which the test waits out instead.
inline void show_exam_screens(QuizHooks& hooks) {
  hooks.choice_is_answer = true;
  hooks.review_before_submit = true;
  hooks.number_options = true;
  hooks.roomy_result = true;
  hooks.answer_keys = true;
  hooks.count_and_unanswered = true;
}

inline ExamIntro run_intro(const std::string& facts, bool timed = false) {
  const std::string label = timed ? "Start the exam and the timer" : "Start the exam";
  return {"Welcome to Veradune!", facts + "\nPress '" + label + "' when you are ready.", label};
}

class UserRun : public ::testing::Test {
 protected:
  ~UserRun() override {
    if (null_fd >= 0) close(null_fd);
  }

  // Starts the program with the given options; the twin gets the hooks that
  // make it show what those options make the program show.
  void start(QuizProcess::Stdout stdout_mode = QuizProcess::Stdout::Capture,
             const std::vector<std::string>& args = {}, QuizHooks twin_hooks = {},
             const std::vector<std::string>& env_changes = {}) {
    quiz = std::make_unique<QuizProcess>(env_changes, stdout_mode, args);
    window = x.find_window(title);
    if (window == 0) throw std::runtime_error("no window titled " + title);

    // The twin stands below the real window, clear of it and of the pointer's resting place.
    const StartSize size = start_size(DisplayScale::of(tk));
    tk.call("wm", "geometry", ".",
            std::to_string(size.width) + "x" + std::to_string(size.height) + "+0+" +
                std::to_string(size.height + 100));
    twin.emplace(tk, ".", bank, null_fd, std::move(twin_hooks));
    tk.call("wm", "title", ".", "Layout twin");
    tk.call("update");
    twin_window = std::stoul(std::string(tk.call("wm", "frame", ".").str()), nullptr, 16);
    if (compare_intro) expect_same_screen("intro");
  }

  // Off where which window holds the keyboard focus shows on the intro (a
  // name entry's cursor), and that screen is checked otherwise.
  bool compare_intro = true;
  // The window's title, by which start finds it: an exam file's own, say.
  std::string title = kTitle;
  // The exam screens ignore a click on a screen shown less than half a
  // second ago: each button waits out that much after the screen before.
  bool exam_screens = false;

  // The child of parent (recursively) of the given class whose option has value.
  std::optional<std::string> twin_widget(const char* widget_class, const char* option,
                                         const std::string& value,
                                         const std::string& parent = ".") {
    for (const auto& child : tk.children(parent)) {
      if (tk.call("winfo", "class", child).str() == widget_class &&
          tk.call(child, "cget", tk.literal(option)).str() == value) {
        return child;
      }
      if (auto found = twin_widget(widget_class, option, value, child)) return found;
    }
    return std::nullopt;
  }

  // Where on the screen the real program shows what the twin shows at path,
  // offset from the widget's top-left corner (centre by default).
  std::pair<int, int> screen_point(const std::string& path, std::optional<int> dx = {},
                                   std::optional<int> dy = {}) {
    const auto number = [&](const char* what, const std::string& p) {
      return std::stoi(std::string(tk.call("winfo", tk.literal(what), p).str()));
    };
    const int left = number("rootx", path) - number("rootx", ".");
    const int top = number("rooty", path) - number("rooty", ".");
    const auto real = x.geometry(window);
    return {real.x + left + dx.value_or(number("width", path) / 2),
            real.y + top + dy.value_or(number("height", path) / 2)};
  }

  void click_at(std::pair<int, int> point, int button = 1, int repeat = 1, int delay_ms = 5) {
    if (xdotool({"mousemove", "--sync", std::to_string(point.first), std::to_string(point.second),
                 "click", "--repeat", std::to_string(repeat), "--delay", std::to_string(delay_ms),
                 std::to_string(button)}) != 0) {
      throw std::runtime_error("xdotool could not click");
    }
    // Rest the pointer outside both windows so no widget stays highlighted.
    const auto screen_edge = [&](const char* what) {
      return std::to_string(std::stoi(std::string(tk.call("winfo", tk.literal(what), ".").str())) -
                            10);
    };
    xdotool({"mousemove", "--sync", screen_edge("screenwidth"), screen_edge("screenheight")});
  }

  void press(const std::string& button_text) {
    if (exam_screens) std::this_thread::sleep_for(std::chrono::milliseconds(600));
    click("Button", "-text", button_text, "invoke");
  }
  // In the exam screens a choice is kept as it is made: the twin's runs too.
  void choose(const std::string& option) {
    click("Radiobutton", "-value", option, exam_screens ? "invoke" : "select");
  }

  // Clicks in the real window where the twin shows the widget, gives the twin
  // the same action (twin_action on that widget), and compares the windows.
  void click(const char* widget_class, const char* option, const std::string& value,
             const char* twin_action) {
    const auto widget = twin_widget(widget_class, option, value);
    if (!widget)
      throw std::runtime_error("the twin shows no " + std::string(widget_class) + " " + value);
    click_at(screen_point(*widget));
    tk.call(*widget, tk.literal(twin_action));
    expect_same_screen("after clicking " + value);
  }

  // On question 1: Tab to the fourth option (the answer), space; on to
  // Confirm past Previous and Next, space.
  void answer_question_1_by_keyboard() {
    if (xdotool({"windowfocus", "--sync", std::to_string(window)}) != 0 ||
        xdotool({"key", "--delay", "30", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "Tab", "Tab",
                 "space"}) != 0) {
      throw std::runtime_error("xdotool could not type");
    }
    tk.call(*twin_widget("Radiobutton", "-value", bank[0].answer), "select");
    tk.call(*twin_widget("Button", "-text", "Confirm"), "invoke");
    expect_same_screen("after choosing and confirming with the keyboard");
  }

  // The first screen that differs ends the test, with both windows saved:
  // every later step would only wait out its deadline against a wrong screen.
  void expect_same_screen(const std::string& step) {
    tk.call("update");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string real, expected;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      tk.call("update");
      real = x.pixels(window);
      expected = x.pixels(twin_window);
    } while (real != expected && std::chrono::steady_clock::now() < deadline);
    if (real.empty()) throw std::runtime_error("could not read the window's pixels " + step);
    if (real != expected) {
      save_screenshot(window, QUIZ_ARTIFACTS, "mismatch-real");
      save_screenshot(twin_window, QUIZ_ARTIFACTS, "mismatch-twin");
      throw std::runtime_error("the window differs from its twin " + step +
                               "; see mismatch-*.xwd in " QUIZ_ARTIFACTS);
    }
  }

  int close_window() {
    x.request_close(window);
    return quiz->wait();
  }

  std::string twin_text(std::size_t child) {
    return std::string(tk.call(tk.children(".").at(child), "cget", "-text").str());
  }

  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  XSession x;
  tk::Interp tk{"twin"};
  QuestionBank bank = make_question_bank();
  std::optional<QuizApp> twin;
  std::unique_ptr<QuizProcess> quiz;
  Window window = 0;
  Window twin_window = 0;
};
