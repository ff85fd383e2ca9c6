/*
 * Checks how a question screen is built: its widgets and their order, their options and packing,
 * and where they land in pixels. The parameterized tests reach their question with Next alone, so
 * the title is still the first child. With n options the children are then title, number, prompt,
 * radio buttons from index 3 to 2 + n, and Previous, Next and Confirm at 3 + n, 4 + n and 5 + n.
 * The last test brings its own long prompt and walks the whole widget tree, because that screen
 * nests its options inside a canvas.
 */
#include <gtest/gtest.h>

#include <functional>

#include "quiz_fixture.h"

// The parameter is the question's number as shown, counted from 1, so question 10 is bank[9] and
// takes nine presses of Next.
class QuestionScreen : public QuizTest, public ::testing::WithParamInterface<int> {};

// Question 1 has four options, question 10 two, question 7 five.
INSTANTIATE_TEST_SUITE_P(OptionCounts, QuestionScreen, ::testing::Values(1, 10, 7));

TEST_P(QuestionScreen, WidgetsOptionsAndPackingInOrder) {
  const int number = GetParam();
  start_app();
  press("Start Quiz and Your Timer");
  for (int i = 1; i < number; ++i) press("Next");
  const Question& question = bank[static_cast<std::size_t>(number - 1)];
  const std::size_t n = question.options.size();

  std::vector<std::string> expected_classes = {"Label", "Label", "Label"};
  expected_classes.insert(expected_classes.end(), n, "Radiobutton");
  expected_classes.insert(expected_classes.end(), {"Button", "Button", "Button"});
  // Stops the test on a mismatch, because everything below picks widgets by their index in this
  // order.
  ASSERT_EQ(classes_of_children(), expected_classes);
  const auto widgets = children();

  const auto& label = widgets[1];
  EXPECT_EQ(text(label), "Question " + std::to_string(number));
  EXPECT_EQ(cget(label, "-font"), "Arial 14");
  EXPECT_EQ(cget(label, "-justify"), "left");
  EXPECT_EQ(cget(label, "-wraplength"), "650");
  auto info = pack_info(label);
  EXPECT_EQ(info["-side"], "top");
  EXPECT_EQ(info["-anchor"], "w");
  EXPECT_EQ(info["-pady"], "5");
  EXPECT_EQ(info["-padx"], "0");

  const auto& prompt = widgets[2];
  EXPECT_EQ(text(prompt), question.prompt);
  EXPECT_EQ(cget(prompt, "-font"), "Arial 14");
  EXPECT_EQ(cget(prompt, "-justify"), "left");
  EXPECT_EQ(cget(prompt, "-wraplength"), "655");
  info = pack_info(prompt);
  EXPECT_EQ(info["-side"], "top");
  EXPECT_EQ(info["-anchor"], "w");
  // A pair in pack's padding is top then bottom for -pady, and left then right for -padx.
  EXPECT_EQ(info["-pady"], "5 20");
  EXPECT_EQ(info["-padx"], "25 10");

  ASSERT_TRUE(app->var().has_value());
  EXPECT_EQ(tk.get_var(*app->var()), "None");
  for (std::size_t i = 0; i < n; ++i) {
    const auto& radio = widgets[3 + i];
    SCOPED_TRACE(question.options[i]);
    EXPECT_EQ(text(radio), question.options[i]);
    EXPECT_EQ(cget(radio, "-value"), question.options[i]);
    // One variable shared by all the options is what makes choosing one clear the others.
    EXPECT_EQ(cget(radio, "-variable"), *app->var());
    EXPECT_EQ(cget(radio, "-font"), "Arial 12");
    EXPECT_EQ(cget(radio, "-wraplength"), "650");
    EXPECT_EQ(cget(radio, "-justify"), "left");
    info = pack_info(radio);
    EXPECT_EQ(info["-side"], "top");
    EXPECT_EQ(info["-anchor"], "w");
    EXPECT_EQ(info["-padx"], "20");
    EXPECT_EQ(info["-pady"], "0");
  }

  const auto& previous = widgets[3 + n];
  const auto& next = widgets[4 + n];
  const auto& confirm = widgets[5 + n];
  const struct {
    std::string path, text, side, padx, pady;
  } buttons[] = {{previous, "Previous", "left", "20", "0"},
                 {next, "Next", "right", "20", "0"},
                 {confirm, "Confirm", "top", "0", "10"}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(text(b.path), b.text);
    EXPECT_EQ(cget(b.path, "-font"), "Arial 14");
    // Checks only that some command is set; what it does is left to the tests that press the
    // button.
    EXPECT_NE(cget(b.path, "-command"), "");
    info = pack_info(b.path);
    EXPECT_EQ(info["-side"], b.side);
    EXPECT_EQ(info["-padx"], b.padx);
    EXPECT_EQ(info["-pady"], b.pady);
    // Center is pack's default anchor, unlike the "w" of the labels and options.
    EXPECT_EQ(info["-anchor"], "center");
  }
}

TEST_P(QuestionScreen, ButtonsStandWhereThePackerPutsThem) {
  const int number = GetParam();
  start_app();
  press("Start Quiz and Your Timer");
  for (int i = 1; i < number; ++i) press("Next");
  // Tk works out the geometry when idle, so without this the positions read below would not be
  // settled.
  update();
  const auto widgets = children();
  const std::size_t n = bank[static_cast<std::size_t>(number - 1)].options.size();
  const auto& last_radio = widgets[2 + n];
  const auto& previous = widgets[3 + n];
  const auto& next = widgets[4 + n];
  const auto& confirm = widgets[5 + n];

  // The first y below the last radio button, which has no vertical padding of its own.
  const int below_radios = winfo("y", last_radio) + winfo("height", last_radio);
  EXPECT_EQ(winfo("x", previous), 20);
  EXPECT_EQ(winfo("x", next) + winfo("width", next), 750 - 20);
  // The 10 is Confirm's own -pady; being packed at the top, it sits directly under the options.
  EXPECT_EQ(winfo("y", confirm), below_radios + 10);
  // Previous and Next are centred in the height left below the radio buttons.
  const int space = 400 - below_radios;
  // With radio buttons ending at 260 and a button 30 high, the space is 140 and the button stands
  // at 260 + 55 = 315.
  EXPECT_EQ(winfo("y", previous), below_radios + (space - winfo("height", previous)) / 2);
  EXPECT_EQ(winfo("y", next), winfo("y", previous));
  EXPECT_LT(winfo("y", confirm), winfo("y", previous));
  // Confirm is centred between Previous and Next.
  const int middle = (winfo("x", previous) + winfo("width", previous) + winfo("x", next)) / 2;
  // Halving whole pixels can round either way, hence the tolerance of 1.
  EXPECT_NEAR(winfo("x", confirm) + winfo("width", confirm) / 2, middle, 1);
}

// A question no window on this screen could show whole (a prompt of 4,000
// characters) scrolls, and its buttons stay in view and reachable; the next
// question, which fits, is laid out as always.
TEST_F(QuizTest, AQuestionTallerThanTheScreenScrollsWithItsButtonsInView) {
  std::string prompt;
  // Stops at 3994 characters, after "word512 ", and the resize fills up to 4000 with six x.
  for (int i = 0; prompt.size() < 3990; ++i) prompt += "word" + std::to_string(i) + " ";
  prompt.resize(4000, 'x');
  start_app({Question(prompt, {"first", "second", "third", "fourth"}, "third"),
             Question("Short?", {"yes", "no"}, "yes")},
            devnull());
  press("Start Quiz and Your Timer");
  tk.call("update");

  // Depth first, in the order Tab visits them.
  std::vector<std::string> widgets;
  // A std::function, since the lambda has to call itself; each widget is listed before its own
  // children.
  const std::function<void(const std::string&)> walk = [&](const std::string& parent) {
    for (const auto& child : children(parent)) {
      widgets.push_back(child);
      walk(child);
    }
  };
  walk(".");
  const auto named = [&](const std::string& text_shown) -> std::string {
    for (const auto& w : widgets) {
      const auto c = widget_class(w);
      if ((c == "Button" || c == "Radiobutton") && text(w) == text_shown) return w;
    }
    ADD_FAILURE() << "nothing shows " << text_shown;
    // The main window's path always names a window, so later winfo calls still get a valid path
    // after the failure is noted.
    return ".";
  };
  const auto number = [&](const char* what, const std::string& path) {
    return std::stoi(eval("winfo", tk.literal(what), path));
  };
  const int screen_height = number("screenheight", ".");
  EXPECT_LE(number("height", "."), screen_height);
  for (const char* button : {"Previous", "Next", "Confirm"}) {
    SCOPED_TRACE(button);
    const std::string path = named(button);
    EXPECT_EQ(eval("winfo", "viewable", path), "1");
    // Compares in screen coordinates, because winfo y counts from the parent and these widgets may
    // have different parents.
    EXPECT_LE(number("rooty", path) + number("height", path),
              number("rooty", ".") + number("height", "."));
  }
  // Tab visits the options, then Previous, Next and Confirm.
  std::vector<std::string> tab_order;
  for (const auto& w : widgets) {
    const auto c = widget_class(w);
    if (c == "Button" || c == "Radiobutton") tab_order.push_back(text(w));
  }
  EXPECT_EQ(tab_order, (std::vector<std::string>{"first", "second", "third", "fourth", "Previous",
                                                 "Next", "Confirm"}));

  // The focus on an option below the fold scrolls it into view.
  const std::string third = named("third");
  // The option's parent is the frame that scrolls, and that frame's parent is the canvas.
  const std::string canvas = eval("winfo", "parent", eval("winfo", "parent", third));
  // The view is two fractions, such as "0.0 0.4"; substr(4) takes the second back from the canvas,
  // so this checks only that the view starts at the top.
  EXPECT_EQ(eval(canvas, "yview"), "0.0 " + eval(canvas, "yview").substr(4));
  // Forced, so the option gets the focus even when the window system has given it to another
  // application; the update then lets the scrolling happen.
  tk.call("focus", "-force", third);
  tk.call("update");
  const int top = number("rooty", canvas);
  EXPECT_GE(number("rooty", third), top);
  EXPECT_LE(number("rooty", third) + number("height", third), top + number("height", canvas));

  tk.call(third, "select");
  tk.call(named("Confirm"), "invoke");
  EXPECT_EQ(shown_question_number(), "Question 2");
  // As after any Confirm, the title went with the screen it was on.
  EXPECT_EQ(classes_of_children(),
            (std::vector<std::string>{"Label", "Label", "Radiobutton", "Radiobutton", "Button",
                                      "Button", "Button"}));
  // "third" is the right answer, so the choice made on the scrolling screen reached the score.
  EXPECT_EQ(app->answers().score(), 1);
}
