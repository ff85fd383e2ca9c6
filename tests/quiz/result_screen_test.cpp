/*
 * Plays the quiz to its end through button presses and option choices, then reads the widgets back
 * to check the score labels, the scrolling area and the answer sheet. The expected values come
 * from the same question bank the app was given, so labels are found by their position among the
 * children and compared with the bank's texts. A test has to start the app and get past question
 * 30 before it looks up the sheet, because those widgets exist only on the result screen. The last
 * test compares the score, the result label and the recorded answers with each other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "quiz/result_text.h"
#include "quiz_fixture.h"

namespace {
// In the expected texts a space follows this mark, so the bracket before an option holds two
// characters.
const std::string kCheck = "\u2714";
}

class ResultScreen : public QuizTest {
 protected:
  // Confirms every question in turn; choices[i] is chosen first if present.
  void answer_all(const std::map<int, std::string>& choices) {
    // The app must already be started and still show its first screen, because that is where this
    // button is.
    press("Start Quiz and Your Timer");
    // Confirm moves on by one question, so the thirtieth press leads from the last question to the
    // result screen.
    for (int i = 0; i < 30; ++i) {
      // Keys are positions from 0. A position without a key is confirmed with nothing chosen, so
      // an empty map still reaches the result screen.
      if (auto it = choices.find(i); it != choices.end()) choose(it->second);
      press("Confirm");
    }
  }

  // Widget paths, from the outside in: the container holds the canvas and the scrollbar, the
  // canvas holds the frame. They describe the screen at the moment of the lookup, so a restarted
  // app needs a new Sheet.
  struct Sheet {
    std::string container, canvas, scrollbar, frame;
    std::vector<std::string> labels;  // inside the scrollable frame
  };
  // Finds the widgets by position: the container is the fourth child of the window, after the
  // three score labels. On another screen at() throws or picks a different widget, so call this on
  // the result screen only.
  Sheet sheet() {
    Sheet s;
    s.container = children().at(3);
    const auto parts = children(s.container);
    s.canvas = parts.at(0);
    s.scrollbar = parts.at(1);
    s.frame = children(s.canvas).at(0);
    s.labels = children(s.frame);
    return s;
  }

  // Option labels of question number (1-based) in the sheet.
  std::vector<std::string> option_labels(const Sheet& s, int number) {
    // Index of the question's heading in the flat list of labels.
    std::size_t first = 1;  // after "Answer Sheet"
    // Each earlier question takes one heading plus its options. With four options in each of the
    // first two questions, number 3 gives 1 + 5 + 5 = 11: its heading is label 11 and its options
    // start at label 12.
    for (int q = 0; q < number - 1; ++q)
      first += 1 + bank[static_cast<std::size_t>(q)].options.size();
    const auto n = bank[static_cast<std::size_t>(number - 1)].options.size();
    // The extra 1 steps over the heading. The iterators are not range-checked, so the sheet must
    // hold all its labels before this is called.
    return {s.labels.begin() + static_cast<long>(first + 1),
            s.labels.begin() + static_cast<long>(first + 1 + n)};
  }
};

TEST_F(ResultScreen, ScoreLabelsAndContainer) {
  start_app();
  std::map<int, std::string> choices;
  // Positions 0 to 23 are answered right and the last six are confirmed empty, which gives 24 / 30
  // = 80.0%.
  for (int i = 0; i < 24; ++i) choices[i] = bank[static_cast<std::size_t>(i)].answer;
  answer_all(choices);

  // A fatal check, because the lines below index widgets up to 3.
  ASSERT_EQ(classes_of_children(), (std::vector<std::string>{"Label", "Label", "Label", "Frame"}));
  const auto widgets = children();
  // A pair such as "50 0" is pack's two-sided padding: 50 above and 0 below for -pady, 200 on the
  // left and 0 on the right for -padx.
  const struct {
    std::string text, font, justify, pady, padx;
  } labels[] = {
      {"Your Test Score is", "Arial 20 bold", "center", "50 0", "200 0"},
      {"80.0%", "Arial 25 bold", "center", "20 0", "270 0"},
      {"Results: You scored 24 out of 30.", "Arial 20 bold", "left", "40 0", "100 0"},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(labels[i].text);
    EXPECT_EQ(text(widgets[i]), labels[i].text);
    EXPECT_EQ(cget(widgets[i], "-font"), labels[i].font);
    EXPECT_EQ(cget(widgets[i], "-justify"), labels[i].justify);
    auto info = pack_info(widgets[i]);
    EXPECT_EQ(info["-side"], "top");
    EXPECT_EQ(info["-anchor"], "w");
    EXPECT_EQ(info["-pady"], labels[i].pady);
    EXPECT_EQ(info["-padx"], labels[i].padx);
  }
  auto container = pack_info(widgets[3]);
  EXPECT_EQ(container["-fill"], "both");
  EXPECT_EQ(container["-expand"], "1");
  EXPECT_EQ(container["-padx"], "10");
  EXPECT_EQ(container["-pady"], "10");
}

// Both links are needed: -command lets the scrollbar move the canvas, and -yscrollcommand lets the
// canvas tell the scrollbar where the view is. With one missing, either dragging does nothing or
// the slider goes stale.
TEST_F(ResultScreen, ScrollingAreaIsLinkedBothWays) {
  start_app();
  answer_all({});
  const Sheet s = sheet();
  EXPECT_EQ(classes_of_children(s.container), (std::vector<std::string>{"Canvas", "Scrollbar"}));
  EXPECT_EQ(widget_class(s.frame), "Frame");
  EXPECT_EQ(cget(s.scrollbar, "-orient"), "vertical");
  EXPECT_EQ(cget(s.scrollbar, "-command"), s.canvas + " yview");
  EXPECT_EQ(cget(s.canvas, "-yscrollcommand"), s.scrollbar + " set");
  auto canvas = pack_info(s.canvas);
  EXPECT_EQ(canvas["-side"], "left");
  EXPECT_EQ(canvas["-fill"], "both");
  EXPECT_EQ(canvas["-expand"], "1");
  auto scrollbar = pack_info(s.scrollbar);
  EXPECT_EQ(scrollbar["-side"], "right");
  EXPECT_EQ(scrollbar["-fill"], "y");

  // The result is used below as a single item id, which works only while the frame's window is the
  // one item on the canvas.
  const std::string item = eval(s.canvas, "find", "all");
  EXPECT_EQ(eval(s.canvas, "type", item), "window");
  EXPECT_EQ(eval(s.canvas, "itemcget", item, "-window"), s.frame);
  // Anchored by its top left corner at 0, 0, the frame starts exactly at the canvas origin.
  EXPECT_EQ(eval(s.canvas, "itemcget", item, "-anchor"), "nw");
  EXPECT_EQ(eval(s.canvas, "coords", item), "0.0 0.0");
}

TEST_F(ResultScreen, ScrollRegionFollowsTheSheetDownToTheLastOption) {
  start_app();
  answer_all({});
  // The heights and the scroll region depend on finished layout, so pending events have to be
  // handled before they are read.
  update();
  const Sheet s = sheet();
  EXPECT_EQ(cget(s.canvas, "-scrollregion"), eval(s.canvas, "bbox", "all"));
  // The sheet has to be much taller than the window, or the scrolling below would prove nothing.
  EXPECT_GT(winfo("height", s.frame), 3000);

  const std::string last = s.labels.back();
  // Both values are screen coordinates, so their difference is the label's distance below the
  // canvas top: 500 - 200 = 300. It is read anew at each call and therefore follows the scrolling.
  const auto label_top = [&] { return winfo("rooty", last) - winfo("rooty", s.canvas); };
  EXPECT_GT(label_top(), winfo("height", s.canvas)) << "the last option starts out of view";
  // Asking for the fraction 1.0 goes as far down as the scroll region allows.
  tk.call(s.canvas, "yview", "moveto", "1.0");
  update();
  // Together the two bounds say that the whole label is in view, not just a part of it.
  EXPECT_GE(label_top(), 0);
  EXPECT_LE(label_top() + winfo("height", last), winfo("height", s.canvas));
  // The scrollbar answers with two fractions, first and last. The text after the space is the last
  // one, and 1.0 there means that the end of the sheet is showing.
  EXPECT_EQ(eval(s.scrollbar, "get").substr(eval(s.scrollbar, "get").find(' ') + 1), "1.0");
}

TEST_F(ResultScreen, MouseWheelOverTheSheetScrollsItAndNowhereElse) {
  start_app();
  answer_all({});
  update();
  const Sheet s = sheet();
  // The view comes back as a pair of fractions in one string, so equal strings mean the same
  // scroll position.
  const auto top = [&] { return eval(s.canvas, "yview"); };
  const std::string start = top();

  tk.call("event", "generate", children().at(0), "<Button-5>", "-x", 5, "-y", 5);
  EXPECT_EQ(top(), start) << "wheel over the score label";

  // Buttons 5 and 4 are the wheel down and up on X11. The event goes to a label inside the sheet,
  // since the pointer is usually over a label and not over bare canvas.
  tk.call("event", "generate", s.labels.at(3), "<Button-5>", "-x", 5, "-y", 5);
  const std::string down = top();
  EXPECT_NE(down, start);
  tk.call("event", "generate", s.labels.at(3), "<Button-4>", "-x", 5, "-y", 5);
  EXPECT_EQ(top(), start);
  // A delta of -120 is one notch down and must land exactly where button 5 did.
  tk.call("event", "generate", s.canvas, "<MouseWheel>", "-delta", -120);
  EXPECT_EQ(top(), down);
}

TEST_F(ResultScreen, SheetMarksEveryKindOfAnswer) {
  start_app();
  // Q1 right, Q2 wrong, Q3 confirmed with nothing, Q4 skipped, Q8 and Q12
  // (texts with outer spaces) wrong on those very options.
  press("Start Quiz and Your Timer");
  choose(bank[0].answer);
  press("Confirm");
  choose(bank[1].options[2]);
  press("Confirm");
  press("Confirm");
  press("Next");
  // Passes over positions 4 to 6 so that Q8, at position 7, is showing.
  for (int i = 4; i < 7; ++i) press("Next");
  choose(bank[7].options[0]);
  press("Confirm");
  for (int i = 8; i < 11; ++i) press("Next");
  choose(bank[11].options[1]);
  press("Confirm");
  // Seventeen presses lead from position 12 to 29. The last question needs Confirm, because Next
  // does not go beyond it.
  for (int i = 12; i < 29; ++i) press("Next");
  press("Confirm");

  const Sheet s = sheet();
  // One title, 30 headings and 116 options make 147 labels. The check is fatal because the walk
  // below indexes the list without a range check.
  ASSERT_EQ(s.labels.size(), 1u + 30u + 116u);
  EXPECT_EQ(text(s.labels[0]), "Answer Sheet");
  EXPECT_EQ(cget(s.labels[0], "-font"), "Arial 18 bold");
  EXPECT_EQ(pack_info(s.labels[0])["-pady"], "10");

  // Headings and option labels in bank order.
  std::size_t at = 1;
  // The counter at moves on once for each heading and each option, so a missing or extra label
  // would shift everything after it.
  for (std::size_t q = 0; q < 30; ++q) {
    const auto& heading = s.labels[at++];
    EXPECT_EQ(text(heading), " Q" + std::to_string(q + 1) + ": " + bank[q].prompt);
    EXPECT_EQ(cget(heading, "-font"), "Arial 12 bold");
    EXPECT_EQ(cget(heading, "-anchor"), "w");
    EXPECT_EQ(cget(heading, "-justify"), "left");
    EXPECT_EQ(cget(heading, "-wraplength"), "700");
    auto info = pack_info(heading);
    EXPECT_EQ(info["-pady"], "5 0");
    EXPECT_EQ(info["-padx"], "20");
    EXPECT_EQ(info["-fill"], "x");
    for (const auto& option : bank[q].options) {
      const auto& label = s.labels[at++];
      // Only the end of the text is compared, because the mark in front depends on the answer
      // given; the cases below check the marks.
      EXPECT_TRUE(text(label).ends_with("] " + option)) << text(label);
      EXPECT_EQ(cget(label, "-font"), "Arial 12");
      EXPECT_EQ(cget(label, "-anchor"), "w");
      EXPECT_EQ(cget(label, "-justify"), "left");
      EXPECT_EQ(cget(label, "-wraplength"), "700");
      info = pack_info(label);
      EXPECT_EQ(info["-anchor"], "w");
      EXPECT_EQ(info["-padx"], "20");
      EXPECT_EQ(info["-fill"], "none");
    }
  }

  // texts and colors run parallel to the question's options and must have the same length.
  struct Expected {
    int number;
    std::vector<std::string> texts;
    std::vector<std::string> colors;
  };
  const Expected cases[] = {
      {1,  // answered right: the one green check
       {"   [  ] When the local fire marshal refuses to complete an inspection",
        "   [  ] When the state fire marshal refuses to complete an inspection",
        "   [  ] During the recertification process", "   [" + kCheck + " ] " + bank[0].options[3]},
       {"black", "black", "black", "green"}},
      {2,  // answered wrong: red X on the choice, green check on the answer
       {"   [" + kCheck + " ] Prior to the fourth person moving into the home",
        "   [  ] After the fourth person moves into the home",
        "   [X ] There is no need to send a request for a 4-person home",
        "   [  ] All of the above"},
       {"green", "black", "red", "black"}},
      {3,  // confirmed with nothing chosen
       {"   [  ] " + bank[2].options[0], "   [  ] " + bank[2].options[1],
        "   [  ] " + bank[2].options[2], "   [" + kCheck + " ] All of the above"},
       {"black", "black", "black", "green"}},
      {4,  // skipped with Next
       {"   [  ] The LIDDA", "   [  ] The individual",
        "   [  ] The Legally Authorized Representative (LAR)",
        "   [" + kCheck + " ] All of the above"},
       {"black", "black", "black", "green"}},
      {8,  // a leading space kept
       {"   [X ]  Personal Attendant Services/Habilitation", "   [  ] Emergency Response Services",
        "   [  ] Support Management", "   [" + kCheck + " ] All of the above"},
       {"red", "black", "black", "green"}},
      {12,  // a trailing space kept
       {"   [  ] Within one week after receiving form 8493", "   [X ] The next business day ",
        "   [" + kCheck + " ] Within a month", "   [  ] Immediately after receiving form 8493"},
       {"black", "red", "green", "black"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("question " + std::to_string(c.number));
    const auto labels = option_labels(s, c.number);
    ASSERT_EQ(labels.size(), c.texts.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(text(labels[i]), c.texts[i]);
      EXPECT_EQ(cget(labels[i], "-fg"), c.colors[i]);
    }
  }
  // Only Q1 was answered right: 1 / 30 = 3.33%.
  EXPECT_EQ(text(children()[1]), "3.33%");
  EXPECT_EQ(text(children()[2]), "Results: You scored 1 out of 30.");
}

TEST_F(ResultScreen, AllRightAndAllWrong) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "all right" : "all wrong");
    start_app();
    std::map<int, std::string> choices;
    for (int i = 0; i < 30; ++i) {
      const Question& q = bank[static_cast<std::size_t>(i)];
      // The wrong choice is the first option that differs from the answer, so each question needs
      // at least one such option for the dereference to be valid.
      choices[i] = right ? q.answer
                         : *std::find_if(q.options.begin(), q.options.end(),
                                         [&](const auto& o) { return o != q.answer; });
    }
    answer_all(choices);
    EXPECT_EQ(text(children()[1]), right ? "100.0%" : "0.0%");
    EXPECT_EQ(text(children()[2]),
              right ? "Results: You scored 30 out of 30." : "Results: You scored 0 out of 30.");
    const Sheet s = sheet();
    int green = 0;
    int red = 0;
    for (const auto& label : s.labels) {
      const std::string color = cget(label, "-fg");
      green += color == "green";
      red += color == "red";
    }
    // The correct option is green whether it was chosen or not, so both runs show 30 green labels.
    // Red appears only on wrong choices.
    EXPECT_EQ(green, 30);
    EXPECT_EQ(red, right ? 0 : 30);
  }
}

// Re-confirming a question replaces its earlier confirmation in the score, so
// the score always agrees with the answer sheet.
TEST_F(ResultScreen, ScoreCountsEachQuestionOnce) {
  // The confirmations are made one after another on question 1, and score is what must remain
  // after the last: {true, false} ends at 0.
  struct Case {
    const char* name;
    std::vector<std::optional<bool>> confirmations;  // right, wrong, or nothing chosen
    int score;
  };
  const Case cases[] = {
      {"right", {true}, 1},
      {"wrong", {false}, 0},
      {"nothing chosen", {std::nullopt}, 0},
      {"right then right", {true, true}, 1},
      {"right then wrong", {true, false}, 0},
      {"wrong then right", {false, true}, 1},
      {"right then nothing", {true, std::nullopt}, 0},
      {"right three times", {true, true, true}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_app();
    press("Start Quiz and Your Timer");
    for (const auto& confirmation : c.confirmations) {
      // Confirm has moved on to the second question, so go back to confirm the first again. In the
      // first round the index is still 0.
      if (app->current_question_index() == 1) press("Previous");
      // Option 0 can stand for a wrong choice because the answer to question 1 is its option 3.
      if (confirmation) choose(*confirmation ? bank[0].answer : bank[0].options[0]);
      press("Confirm");
    }
    EXPECT_EQ(app->answers().score(), c.score);
    // Goes from position 1 to 29 without recording anything, so only question 1 can count.
    for (int i = 1; i < 29; ++i) press("Next");
    press("Confirm");  // question 30, nothing chosen
    EXPECT_EQ(app->answers().score(), c.score);
    EXPECT_EQ(text(children()[2]), result_text(c.score, 30));
    // Counts again from the recorded answers. An empty answer equals no option text and adds 0.
    int recorded_right = 0;
    for (const auto& [position, answer] : recorded()) {
      recorded_right += answer == bank[static_cast<std::size_t>(position)].answer;
    }
    EXPECT_EQ(recorded_right, app->answers().score());
  }
}
