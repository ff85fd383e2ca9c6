// The exam screens: a choice is the answer as it is made, a double click
// answers nothing, and the attempt ends through a review and its Submit.
#include <gtest/gtest.h>

#include <thread>

#include "quiz_fixture.h"

namespace {

class ExamScreens : public QuizTest {
 protected:
  void start_exam(int quick_click_ms = 0) {
    bank = {{"First?", {"a", "b", "c"}, "a"},
            {"Second?", {"d", "e"}, "e"},
            {"Third?", {"f", "g"}, "f"}};
    QuizHooks hooks;
    hooks.choice_is_answer = true;
    hooks.review_before_submit = true;
    hooks.quick_click_ms = quick_click_ms;
    hooks.moved = [this](const QuizApp&) { ++moves; };
    app.emplace(tk, ".", bank, devnull(), std::move(hooks));
    press("Start Quiz and Your Timer");
  }

  // As a click does: the option's command runs.
  void click_option(const std::string& option) {
    const auto radio = find("Radiobutton", "-value", option);
    ASSERT_TRUE(radio) << "no option " << option;
    tk.call(*radio, "invoke");
  }

  std::string selected() { return tk.get_var(*app->var()); }

  // The review's lines: each question's button, then the count under them.
  std::vector<std::string> review() {
    std::vector<std::string> lines;
    for (int i = 1; i <= 3; ++i) {
      const auto button = find_prefix("Question " + std::to_string(i) + ": ");
      lines.push_back(button ? cget(*button, "-text") : "(none)");
    }
    for (const auto& child : children()) {
      if (widget_class(child) == "Label" && text(child).ends_with(" answered.")) {
        lines.push_back(text(child));
      }
    }
    return lines;
  }

  // A button whose text starts so, however deep (the review's list scrolls).
  std::optional<std::string> find_prefix(const std::string& prefix,
                                         const std::string& parent = ".") {
    for (const auto& child : children(parent)) {
      if (widget_class(child) == "Button" && cget(child, "-text").starts_with(prefix)) {
        return child;
      }
      if (auto found = find_prefix(prefix, child)) return found;
    }
    return std::nullopt;
  }

  // The Submit dialog's button, pressed once it is up.
  void answer_dialog_with(const char* button) {
    tk.call("after", 200, std::string(".__tk__messagebox.") + button + " invoke");
  }

  int moves = 0;
};

TEST_F(ExamScreens, AChoiceIsKeptAsItIsMadeAndShownWhenItsQuestionComesBack) {
  start_exam();
  click_option("b");
  EXPECT_EQ(recorded(), (std::map<int, std::optional<std::string>>{{0, "b"}}));
  EXPECT_EQ(moves, 1) << "kept as a Confirm is";
  press("Next");
  press("Previous");
  EXPECT_EQ(shown_question_number(), "Question 1");
  EXPECT_EQ(selected(), "b") << "the choice shown when its question comes back";
  click_option("c");  // changed, and kept changed
  press("Confirm");
  EXPECT_EQ(shown_question_number(), "Question 2");
  EXPECT_TRUE(title_shown()) << "the title stays over every question";
  press("Confirm");  // nothing chosen: left unanswered, not answered blank
  EXPECT_EQ(recorded(), (std::map<int, std::optional<std::string>>{{0, "c"}}));
  EXPECT_EQ(shown_question_number(), "Question 3");
}

// A review longer than the window can show scrolls: its scroll bar comes,
// the wheel moves it, and a button Tab reaches is brought into view. A
// question reached from it goes back to it at its Confirm.
TEST_F(ExamScreens, AReviewLongerThanTheWindowScrollsToWhatTheKeysReach) {
  bank.clear();
  for (int q = 1; q <= 30; ++q)
    bank.push_back({"Question " + std::to_string(q) + "?", {"x", "y"}, "x"});
  QuizHooks hooks;
  hooks.choice_is_answer = true;
  hooks.review_before_submit = true;
  app.emplace(tk, ".", bank, devnull(), std::move(hooks));
  press("Start Quiz and Your Timer");
  for (int q = 0; q < 30; ++q) press("Confirm");
  tk.call("update");  // the window fitted to the list, as far as the screen allows
  tk.call("wm", "geometry", ".", "750x400");  // then made smaller by the user
  tk.call("update");
  const auto last = find_prefix("Question 30: ");
  ASSERT_TRUE(last);
  const std::string list = std::string(tk.call("winfo", "parent", *last).str());
  const std::string canvas = std::string(tk.call("winfo", "parent", list).str());
  const auto top = [&] {
    tk.call("update");
    return std::stod(std::string(tk.call("lindex", tk.call(canvas, "yview"), 0).str()));
  };
  std::optional<std::string> scrollbar;
  for (const auto& child : children(std::string(tk.call("winfo", "parent", canvas).str()))) {
    if (widget_class(child) == "Scrollbar") scrollbar = child;
  }
  ASSERT_TRUE(scrollbar);
  EXPECT_EQ(std::string(tk.call("winfo", "manager", *scrollbar).str()), "pack");
  EXPECT_EQ(top(), 0.0);

  tk.call("focus", "-force", *last);  // as Tab brings it
  EXPECT_GT(top(), 0.0);
  const int bottom = std::stoi(std::string(tk.call("winfo", "rooty", *last).str())) +
                     std::stoi(std::string(tk.call("winfo", "height", *last).str()));
  EXPECT_LE(bottom, std::stoi(std::string(tk.call("winfo", "rooty", canvas).str())) +
                        std::stoi(std::string(tk.call("winfo", "height", canvas).str())))
      << "the focused button is still out of view";

  tk.call(canvas, "yview", "moveto", 0);
  tk.call("event", "generate", canvas, "<Button-5>");  // the wheel, down
  EXPECT_GT(top(), 0.0);

  press("Question 2: not answered");
  press("Confirm");
  EXPECT_TRUE(find_prefix("Question 30: ")) << "Confirm went on instead of back to the review";
  EXPECT_EQ(shown_question_number(), "");
}

TEST_F(ExamScreens, TheAttemptEndsOnlyThroughTheReviewAndItsSubmit) {
  start_exam();
  click_option("a");
  press("Confirm");
  press("Confirm");
  press("Confirm");  // the last question: the review, not the result
  EXPECT_EQ(review(), (std::vector<std::string>{"Question 1: a", "Question 2: not answered",
                                                "Question 3: not answered",
                                                "2 questions are not answered."}));
  press("Question 2: not answered");
  EXPECT_EQ(shown_question_number(), "Question 2");
  click_option("e");
  press("Review");
  EXPECT_EQ(review().back(), "1 question is not answered.");

  answer_dialog_with("no");  // No keeps the review
  press("Submit");
  EXPECT_EQ(review().at(1), "Question 2: e");
  EXPECT_FALSE(find("Label", "-text", "Your Test Score is"));

  answer_dialog_with("yes");
  press("Submit");
  EXPECT_TRUE(find("Label", "-text", "Your Test Score is"));
  EXPECT_EQ(recorded(), (std::map<int, std::optional<std::string>>{{0, "a"}, {1, "e"}}));
  EXPECT_EQ(app->answers().score(), 2);
}

TEST_F(ExamScreens, EveryQuestionAnsweredSubmitsWithoutAsking) {
  start_exam();
  for (const char* option : {"a", "d", "g"}) {
    click_option(option);
    press("Confirm");
  }
  EXPECT_EQ(review().back(), "Every question is answered.");
  press("Submit");  // no dialog: it would hold the test here
  EXPECT_TRUE(find("Label", "-text", "Your Test Score is"));
  EXPECT_EQ(app->answers().score(), 1);
}

// A double click on Confirm: the second click lands on the next question,
// shown a moment ago, and does nothing; a click after the pause moves on.
TEST_F(ExamScreens, AClickOnAScreenJustShownDoesNothing) {
  start_exam(1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  click_option("a");
  press("Confirm");
  press("Confirm");
  EXPECT_EQ(shown_question_number(), "Question 2");
  press("Next");
  EXPECT_EQ(shown_question_number(), "Question 2");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  press("Next");
  EXPECT_EQ(shown_question_number(), "Question 3");
}

}  // namespace

namespace {

// With a pass line and a note under the score, the answer sheet still has
// room for several questions, and the score block stands in the middle.
TEST_F(QuizTest, ARoomyResultLeavesTheSheetRoomAndCentresTheScore) {
  bank = make_question_bank();
  QuizHooks hooks;
  hooks.roomy_result = true;
  hooks.pass_mark = parse_pass_mark("50");
  hooks.finished = [](const QuizApp&) -> std::optional<std::string> {
    return "Your result is kept.";
  };
  app.emplace(tk, ".", bank, devnull(), std::move(hooks));
  press("Start Quiz and Your Timer");
  app->time_up();
  update();
  tk.call("after", 200);  // the window manager's answer to the window's growth
  update();
  std::optional<std::string> canvas;
  std::vector<std::string> widgets = children(".");
  for (std::size_t i = 0; i < widgets.size() && !canvas; ++i) {
    if (widget_class(widgets[i]) == "Canvas") canvas = widgets[i];
    const auto inner = children(widgets[i]);
    widgets.insert(widgets.end(), inner.begin(), inner.end());
  }
  ASSERT_TRUE(canvas);
  EXPECT_GE(winfo("height", *canvas), 220) << "several questions of the sheet in view";
  EXPECT_LE(winfo("height", "."), winfo("screenheight", "."));
  const auto heading = find("Label", "-text", "Your Test Score is");
  ASSERT_TRUE(heading);
  EXPECT_NEAR(winfo("x", *heading) + winfo("width", *heading) / 2, winfo("width", ".") / 2, 2);
}

}  // namespace

namespace {

// Read aloud, the review is told as it is shown: each question with its
// answer or "not answered", and how many are unanswered.
struct HeardReview : SilentListener {
  void review_shown(const std::vector<std::string>& lines) override { heard = lines; }
  std::vector<std::string> heard;
};

TEST_F(QuizTest, TheReviewIsToldAsItIsShown) {
  bank = {{"First?", {"a", "b"}, "a"}, {"Second?", {"c", "d"}, "d"}};
  HeardReview listener;
  QuizHooks hooks;
  hooks.choice_is_answer = true;
  hooks.review_before_submit = true;
  hooks.listener = &listener;
  app.emplace(tk, ".", bank, devnull(), std::move(hooks));
  press("Start Quiz and Your Timer");
  tk.call(*find("Radiobutton", "-value", "b"), "invoke");
  press("Confirm");
  press("Confirm");
  update();
  EXPECT_EQ(listener.heard,
            (std::vector<std::string>{"Review your answers.", "Question 1: b.",
                                      "Question 2: not answered.", "1 question is not answered."}));
}

}  // namespace

namespace {

// The options' indicators grow with the display's scale, as their text
// does; and a choice shows in its own.
TEST_F(QuizTest, TheIndicatorsGrowWithTheScale) {
  bank = {{"Which?", {"a", "b"}, "a"}};
  std::vector<int> widths;
  for (const double dpi : {96.0, 192.0}) {
    tk.call("tk", "scaling", tk::Obj(Tcl_NewDoubleObj(dpi / 72.0)));
    QuizHooks hooks;
    hooks.number_options = true;
    hooks.choice_is_answer = true;
    app.emplace(tk, ".", bank, devnull(), std::move(hooks));
    press("Start Quiz and Your Timer");
    const auto radio = find("Radiobutton", "-value", "b");
    ASSERT_TRUE(radio);
    EXPECT_EQ(cget(*radio, "-text"), " 2.  b");
    const std::string off = cget(*radio, "-image");
    const std::string on = cget(*radio, "-selectimage");
    ASSERT_FALSE(off.empty());
    EXPECT_NE(off, on);
    widths.push_back(std::stoi(eval("image", "width", off)));
    app.reset();
    for (const auto& child : children()) tk.call("destroy", child);
    const std::string names = " " + eval("image", "names") + " ";
    EXPECT_EQ(names.find(" " + off + " "), std::string::npos) << "the app's images go with it";
  }
  tk.call("tk", "scaling", tk::Obj(Tcl_NewDoubleObj(96.0 / 72.0)));
  EXPECT_GE(widths[0], 11);
  EXPECT_GE(widths[1], 2 * widths[0] - 1);
}

}  // namespace

namespace {

// A bank too long for any screen: the review's Submit stays in view, and
// the list gives up its foot.
TEST_F(QuizTest, SubmitStaysInViewHoweverLongTheReview) {
  for (int i = 0; i < 200; ++i) {
    bank.push_back({"Question " + std::to_string(i) + "?", {"yes", "no"}, "yes"});
  }
  QuizHooks hooks;
  hooks.choice_is_answer = true;
  hooks.review_before_submit = true;
  app.emplace(tk, ".", bank, devnull(), std::move(hooks));
  press("Start Quiz and Your Timer");
  press("Review");
  update();
  tk.call("after", 200);
  update();
  const auto submit = find("Button", "-text", "Submit");
  ASSERT_TRUE(submit);
  EXPECT_EQ(eval("winfo", "ismapped", *submit), "1");
  EXPECT_LE(winfo("rooty", *submit) + winfo("height", *submit),
            winfo("rooty", ".") + winfo("height", "."));
}

}  // namespace

namespace {

// A result worked out elsewhere: the result screen first says the exam has
// ended, then shows the score, percentage and pass as they were worked out
// there (a 32-question exam's 3.13% is the server's rounding of 3.125), and
// the key it was given; the prompts are listed once per build, never again
// when the result comes.
TEST_F(QuizTest, AnAwaitedResultIsShownAsItWasWorkedOut) {
  std::vector<Question> asked;
  for (int q = 1; q <= 32; ++q) {
    asked.push_back({"Question " + std::to_string(q) + "?", {"right", "wrong"}, ""});
  }
  bank = asked;
  QuizHooks hooks;
  hooks.result_awaited = true;
  hooks.pass_mark = parse_pass_mark("3.13");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  app.emplace(tk, ".", bank, pipe_fds[1], std::move(hooks));
  press("Start Quiz and Your Timer");
  choose("right");
  app->time_up();
  update();
  EXPECT_TRUE(find("Label", "-text", "Your exam has ended."));
  EXPECT_FALSE(find("Label", "-text", "Your Test Score is"));

  std::vector<Question> keyed = asked;
  for (auto& question : keyed) question.answer = "right";
  app->show_result(keyed, {{0, 0}}, {"3.13%", true});
  update();
  EXPECT_TRUE(find("Label", "-text", "3.13%"));
  EXPECT_TRUE(find("Label", "-text", "Results: You scored 1 out of 32."));
  EXPECT_TRUE(find("Label", "-text", "Pass mark 3.13%: passed"));
  EXPECT_FALSE(find("Label", "-text", "Your exam has ended."));
  close(pipe_fds[1]);
  std::string listing;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) listing.append(buffer, n);
  close(pipe_fds[0]);
  std::size_t listed = 0;
  for (auto at = listing.find("\nQ1. "); at != std::string::npos;
       at = listing.find("\nQ1. ", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 1u) << listing;
}

}  // namespace
