// Every screen checked widget by widget against its table: each widget option
// and pack option the table gives, and every other option at the toolkit's
// default. The tables are written out here as data, from the screens'
// descriptions, not from the code that builds them.
#include <gtest/gtest.h>

#include "widget_table.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// The lines holding a single space and the space after "generate a" belong to the expected text.
const std::string kIntroMessage =
    "The test will have 30 questions to be completed in 40 minutes.\n"
    " \n"
    "The system will score the exam and will generate a \n"
    "Provider Competency Examination Completion Certificate.\n"
    " \n"
    " \n"
    "Click 'Start Quiz' when you're ready!";

// Rows run from the top of the screen down, each with a widget class, its options and its pack
// options.
const std::vector<WidgetRow> kIntroScreen = {
    {"Label",
     {{"-text", "Welcome to Veradune!"},
      {"-font", "Arial 20 bold"},
      {"-fg", "navy"},
      {"-bg", "white"},
      {"-wraplength", "750"},
      {"-justify", "center"}},
     {{"-pady", "30"}}},
    {"Label",
     {{"-text", kIntroMessage}, {"-font", "Arial 14"}, {"-bg", "white"}, {"-justify", "center"}},
     {{"-pady", "10"}}},
    {"Button",
     {{"-text", "Start Quiz and Your Timer"},
      {"-font", "Arial 14"},
      {"-bg", "#007ACC"},
      {"-fg", "white"},
      {"-padx", "10"},
      {"-pady", "5"},
      {"-command", kAnyCommand}},
     {{"-pady", "30"}}},
};

// Kept apart from the question rows because the title disappears with the first Confirm.
const WidgetRow kTitle = {"Label",
                          {{"-text", "Multiple Choice Quiz"},
                           {"-font", "Arial 20 bold"},
                           {"-fg", "navy"},
                           {"-bg", "white"}},
                          {{"-pady", "10 20"}}};

// The question screen for the question at position, whose selection variable is var.
std::vector<WidgetRow> question_screen(const Question& question, int position, bool with_title,
                                       const std::string& var) {
  // position counts from 0, while the number shown to the user is position + 1.
  std::vector<WidgetRow> rows;
  if (with_title) rows.push_back(kTitle);
  rows.push_back({"Label",
                  {{"-text", "Question " + std::to_string(position + 1)},
                   {"-font", "Arial 14"},
                   {"-justify", "left"},
                   {"-wraplength", "650"}},
                  {{"-pady", "5"}, {"-anchor", "w"}}});
  rows.push_back({"Label",
                  {{"-text", question.prompt},
                   {"-font", "Arial 14"},
                   {"-justify", "left"},
                   {"-wraplength", "655"}},
                  {{"-pady", "5 20"}, {"-padx", "25 10"}, {"-anchor", "w"}}});
  // All buttons share var and each has its own text as -value, so choosing one stores that
  // option's text in the variable.
  for (const auto& option : question.options) {
    rows.push_back({"Radiobutton",
                    {{"-text", option},
                     {"-font", "Arial 12"},
                     {"-variable", var},
                     {"-value", option},
                     {"-wraplength", "650"},
                     {"-justify", "left"}},
                    {{"-anchor", "w"}, {"-padx", "20"}}});
  }
  // The three buttons differ only in their text and in how they are packed.
  const auto button = [](const char* text, Options pack) {
    return WidgetRow{"Button",
                     {{"-text", text}, {"-font", "Arial 14"}, {"-command", kAnyCommand}},
                     std::move(pack)};
  };
  rows.push_back(button("Previous", {{"-side", "left"}, {"-padx", "20"}}));
  rows.push_back(button("Next", {{"-side", "right"}, {"-padx", "20"}}));
  // Without a -side, Confirm takes pack's default, top, in the space left between the two buttons
  // packed before it.
  rows.push_back(button("Confirm", {{"-pady", "10"}}));
  return rows;
}

// The mark of an option on the answer sheet: the first rule that holds.
std::pair<std::string, std::string> mark_and_color(const std::string& option,
                                                   const std::string& correct,
                                                   const std::string& chosen) {
  // The order matters: once this rule has failed, a chosen option must be wrong. With correct "b"
  // and chosen "a", option "a" gets the red X and "b" the green check. Every mark is two
  // characters wide.
  if (option == correct && option == chosen) return {"\u2714 ", "green"};
  if (option == chosen) return {"X ", "red"};
  if (option == correct) return {"\u2714 ", "green"};
  return {"  ", "black"};
}

}  // namespace

// At the standard scale, and at others where every pixel distance of the
// tables is scaled with the fonts.
class ScreenTables : public WidgetTableTest, public ::testing::WithParamInterface<int> {
 protected:
  // Runs before the test body, so the scale is set before start_app() builds any widget.
  void SetUp() override { use_dpi(GetParam()); }
};

// The larger values are 1.5 and 2 times the first.
INSTANTIATE_TEST_SUITE_P(DotsPerInch, ScreenTables, ::testing::Values(96, 144, 192));

TEST_P(ScreenTables, IntroScreen) {
  start_app();
  expect_rows(".", kIntroScreen);
}

TEST_P(ScreenTables, EveryQuestionScreenWithAndWithoutTheTitle) {
  // Each pass starts a new app, because a title once taken away does not come back within a run.
  for (const bool with_title : {true, false}) {
    start_app();
    press("Start Quiz and Your Timer");
    if (!with_title) {
      press("Confirm");  // the first Confirm takes the title away
      // Confirm has moved on to the second question; the loop below has to begin at position 0.
      press("Previous");
    }
    for (int position = 0; position < 30; ++position) {
      SCOPED_TRACE("question " + std::to_string(position + 1) +
                   (with_title ? " with the title" : " without the title"));
      // On a wrong position the table for another question would be compared, and the differences
      // would mislead.
      ASSERT_EQ(app->current_question_index(), position);
      // Guards the dereference of var() in the next statement.
      ASSERT_TRUE(app->var().has_value());
      expect_rows(".", question_screen(bank[static_cast<std::size_t>(position)], position,
                                       with_title, *app->var()));
      // A fatal check inside a helper ends only the helper, so the test has to stop here itself.
      if (HasFatalFailure()) return;
      // Next leaves the title as it is, so the whole pass stays in one mode. At position 29 it has
      // nowhere further to go, and the loop ends.
      press("Next");
    }
  }
}

TEST_P(ScreenTables, ResultScreenAndEveryLineOfTheAnswerSheet) {
  start_app();
  // Every kind of recorded answer: right, wrong, nothing chosen, passed over.
  std::map<int, std::string> recorded;
  press("Start Quiz and Your Timer");
  for (int position = 0; position < 30; ++position) {
    const Question& q = bank[static_cast<std::size_t>(position)];
    // The four kinds take turns. Position 29 gives 29 % 4 = 1, a confirmed wrong answer, so the
    // run ends with the Confirm that opens the result screen.
    switch (position % 4) {
      case 0:
        choose(q.answer);
        recorded[position] = q.answer;
        break;
      case 1:
        // Takes the first option unless that is the answer, then the second. The same expression
        // is recorded so that the expected sheet knows the choice.
        choose(q.options[0] == q.answer ? q.options[1] : q.options[0]);
        recorded[position] = q.options[0] == q.answer ? q.options[1] : q.options[0];
        break;
      case 2:
        // Any text that equals no option will do here: only the correct option then gets a mark.
        recorded[position] = "None";
        break;
      case 3:
        press("Next");
        // Continues the for loop, skipping the Confirm below: Next has already moved on, and the
        // position stays out of the map.
        continue;
    }
    press("Confirm");
  }
  // One past the last position means that the result screen is showing.
  ASSERT_EQ(app->current_question_index(), 30);
  // The expected scroll region below is read from the canvas itself, so layout must be finished
  // first.
  update();

  // 8 right (positions 0, 4, ..., 28) of 30.
  expect_rows(
      ".",
      {
          {"Label",
           {{"-text", "Your Test Score is"}, {"-font", "Arial 20 bold"}, {"-justify", "center"}},
           {{"-pady", "50 0"}, {"-padx", "200 0"}, {"-anchor", "w"}}},
          {"Label",
           {{"-text", "26.67%"}, {"-font", "Arial 25 bold"}, {"-justify", "center"}},
           {{"-pady", "20 0"}, {"-padx", "270 0"}, {"-anchor", "w"}}},
          {"Label",
           {{"-text", "Results: You scored 8 out of 30."},
            {"-font", "Arial 20 bold"},
            {"-justify", "left"}},
           {{"-pady", "40 0"}, {"-padx", "100 0"}, {"-anchor", "w"}}},
          {"Frame", {}, {{"-fill", "both"}, {"-expand", "1"}, {"-padx", "10"}, {"-pady", "10"}}},
      });
  // The paths are looked up because they appear inside expected values, such as the commands
  // linking the canvas and the scrollbar.
  const std::string container = children().at(3);
  const std::string canvas = children(container).at(0);
  const std::string scrollbar = children(container).at(1);
  expect_rows(container, {
                             {"Canvas",
                              {{"-yscrollcommand", scrollbar + " set"},
                               {"-scrollregion", eval(canvas, "bbox", "all")}},
                              {{"-side", "left"}, {"-fill", "both"}, {"-expand", "1"}}},
                             {"Scrollbar",
                              {{"-orient", "vertical"}, {"-command", canvas + " yview"}},
                              {{"-side", "right"}, {"-fill", "y"}}},
                         });
  // The frame is managed by the canvas and not by pack, so its row names that manager and lists no
  // pack options.
  expect_rows(canvas, {{"Frame", {}, {}, "canvas"}});

  // The sheet is one flat list: the title, then for each question its heading followed by its
  // options.
  std::vector<WidgetRow> sheet = {
      {"Label", {{"-text", "Answer Sheet"}, {"-font", "Arial 18 bold"}}, {{"-pady", "10"}}}};
  for (int number = 1; number <= 30; ++number) {
    const Question& q = bank[static_cast<std::size_t>(number - 1)];
    sheet.push_back({"Label",
                     {{"-text", " Q" + std::to_string(number) + ": " + q.prompt},
                      {"-font", "Arial 12 bold"},
                      {"-anchor", "w"},
                      {"-justify", "left"},
                      {"-wraplength", "700"}},
                     {{"-pady", "5 0"}, {"-padx", "20"}, {"-fill", "x"}}});
    const auto it = recorded.find(number - 1);
    // A question passed over has no entry. The text put in its place matches no option, so just
    // the answer is marked.
    const std::string chosen = it == recorded.end() ? "No answer" : it->second;
    for (const auto& option : q.options) {
      // The mark already includes its padding: "X " gives "   [X ] " before the option, and two
      // spaces give an empty bracket.
      const auto [mark, color] = mark_and_color(option, q.answer, chosen);
      sheet.push_back({"Label",
                       {{"-text", "   [" + mark + "] " + option},
                        {"-font", "Arial 12"},
                        {"-fg", color},
                        {"-anchor", "w"},
                        {"-justify", "left"},
                        {"-wraplength", "700"}},
                       {{"-anchor", "w"}, {"-padx", "20"}}});
    }
  }
  expect_rows(children(canvas).at(0), sheet);
}

// One notch of the wheel moves the sheet by exactly one unit of the canvas's
// own scrolling, whichever way the notch comes.
using SheetWheel = QuizTest;

TEST_F(SheetWheel, OneNotchScrollsTheSheetOneUnit) {
  start_app();
  press("Start Quiz and Your Timer");
  // Confirming with nothing chosen is enough here, because the marks do not matter for scrolling.
  for (int i = 0; i < 30; ++i) press("Confirm");
  update();
  const std::string container = children().at(3);
  const std::string canvas = children(container).at(0);
  // A label inside the sheet, since the wheel has to work over the content as well as over the
  // canvas.
  const std::string some_label = children(children(canvas).at(0)).at(5);

  struct Notch {
    const char* name;
    const char* event;
    int delta;  // for <MouseWheel>
    int units;  // positive: down the sheet
  };
  const Notch notches[] = {
      {"button 5", "<Button-5>", 0, 1},
      {"button 4", "<Button-4>", 0, -1},
      {"wheel towards the user", "<MouseWheel>", -120, 1},
      {"wheel away from the user", "<MouseWheel>", 120, -1},
  };
  for (const auto& notch : notches) {
    SCOPED_TRACE(notch.name);
    // Starts away from both ends, so that there is room to move either way; at the very top a step
    // up would change nothing.
    tk.call(canvas, "yview", "moveto", "0.4");
    const std::string before = eval(canvas, "yview");
    // Takes the expected position from the canvas's own scrolling, so no pixel count or fraction
    // has to be written into the test.
    tk.call(canvas, "yview", "scroll", notch.units, "units");
    const std::string one_unit = eval(canvas, "yview");
    tk.call(canvas, "yview", "moveto", "0.4");
    // The wheel has to start from the same place as the direct step, or the two results could not
    // be compared.
    ASSERT_EQ(eval(canvas, "yview"), before);
    // A delta of 0 marks the rows for button events, which go to a label; the wheel events go to
    // the canvas and carry their delta.
    if (notch.delta == 0) {
      tk.call("event", "generate", some_label, std::string(notch.event), "-x", 5, "-y", 5);
    } else {
      tk.call("event", "generate", canvas, std::string(notch.event), "-delta", notch.delta);
    }
    // Without this, a unit that moved nothing would let the next check pass for a dead wheel.
    EXPECT_NE(eval(canvas, "yview"), before);
    EXPECT_EQ(eval(canvas, "yview"), one_unit);
  }
}
