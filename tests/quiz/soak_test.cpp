// A long random session: thousands of user actions, checked after every one
// against a small model of what the quiz should be showing and holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "quiz_fixture.h"

namespace {

// Global variables, or global commands other than widgets (every widget is a
// command named by its path).
int count_words(tk::Interp& tk, const char* what) {
  const tk::Obj list = tk.call("info", tk.literal(what));
  int length = 0;
  Tcl_Obj** words = nullptr;
  // words points into the list's own storage, so list has to stay alive until the loop is done.
  Tcl_ListObjGetElements(nullptr, list.get(), &length, &words);
  int count = 0;
  // Widget paths start with a dot and add 0; any other name adds 1.
  for (int i = 0; i < length; ++i) count += Tcl_GetString(words[i])[0] != '.';
  return count;
}

}  // namespace

class Soak : public QuizTest {
 protected:
  // What the window must hold now, by widget class, in order.
  std::vector<std::string> expected_classes() {
    // A position equal to the number of questions stands for the result screen.
    if (app->current_question_index() == static_cast<int>(bank.size())) {
      return {"Label", "Label", "Label", "Frame"};
    }
    std::vector<std::string> classes;
    if (!confirmed_this_run) classes.push_back("Label");  // the title
    classes.insert(classes.end(), {"Label", "Label"});
    const auto& q = bank[static_cast<std::size_t>(app->current_question_index())];
    classes.insert(classes.end(), q.options.size(), "Radiobutton");
    classes.insert(classes.end(), {"Button", "Button", "Button"});
    return classes;
  }

  // The assertions end only this function, so the caller must look at HasFatalFailure()
  // afterwards.
  void check(int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_GE(app->current_question_index(), 0);
    ASSERT_LE(app->current_question_index(), static_cast<int>(bank.size()));
    ASSERT_EQ(app->current_question_index(), expected_position);
    ASSERT_EQ(classes_of_children(), expected_classes());
    ASSERT_EQ(recorded(), expected_answers);
    int right = 0;
    for (const auto& [position, answer] : recorded()) {
      right += answer == bank[static_cast<std::size_t>(position)].answer;
    }
    ASSERT_EQ(app->answers().score(), right);
    if (app->current_question_index() == static_cast<int>(bank.size())) {
      ASSERT_EQ(text(children()[2]),
                "Results: You scored " + std::to_string(right) + " out of 30.");
    }
    // Globals have an upper limit because the selection variable comes and goes, while the number
    // of commands must be the same on every screen.
    ASSERT_LE(count_words(tk, "globals"), most_globals);
    ASSERT_EQ(count_words(tk, "commands"), commands_with_app);
  }

  // The model: the test updates these fields by its own rules after each action, and check()
  // compares the app with them.
  bool confirmed_this_run = false;
  int expected_position = 0;
  // A missing key means the question was never confirmed; a key with an empty value means it was
  // confirmed with nothing chosen.
  std::map<int, std::optional<std::string>> expected_answers;
  int most_globals = 0;
  int commands_with_app = 0;
};

TEST_F(Soak, ThousandsOfRandomActions) {
  constexpr int kActions = 3000;
  // The fixed seed repeats the same actions with the same standard library, so a failing step can
  // be reached again.
  std::mt19937 random(20261215);
  start_app();
  // Counted before the first question, when no selection variable exists yet.
  const int globals_without_app = count_words(tk, "globals");
  commands_with_app = count_words(tk, "commands");
  // One selection variable at a time is all a question screen may add.
  most_globals = globals_without_app + 1;

  press("Start Quiz and Your Timer");
  int runs = 1;
  for (int step = 0; step < kActions; ++step) {
    const int count = static_cast<int>(bank.size());
    if (expected_position == count) {
      // The result screen is final: start a new run on the same window.
      app->clear_screen();
      // The app has to be gone before the counts below, which show whether its commands and
      // variables went with it.
      app.reset();
      ASSERT_EQ(count_words(tk, "commands"), commands_with_app - 7) << "commands left behind";
      ASSERT_EQ(count_words(tk, "globals"), globals_without_app) << "variables left behind";
      app.emplace(tk, ".", bank, devnull());
      press("Start Quiz and Your Timer");
      // The model has to start over together with the new app, or the next check would compare two
      // different runs.
      confirmed_this_run = false;
      expected_position = 0;
      expected_answers.clear();
      ++runs;
    }
    const auto& question = bank[static_cast<std::size_t>(expected_position)];
    // Four of the ten values choose an option, and Confirm, Next and Previous get two each, so
    // selections often change before they are confirmed.
    switch (std::uniform_int_distribution<>(0, 9)(random)) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const auto& option = question.options[std::uniform_int_distribution<std::size_t>(
            0, question.options.size() - 1)(random)];
        choose(option);
        break;
      }
      case 4:
      case 5: {
        // Has to be read before Confirm, which replaces the screen and its variable. A value that
        // equals no option counts as nothing chosen.
        const std::string value = tk.get_var(*app->var());
        const auto& options = bank[static_cast<std::size_t>(expected_position)].options;
        const bool an_option = std::ranges::find(options, value) != options.end();
        press("Confirm");
        expected_answers[expected_position] =
            an_option ? std::optional<std::string>(value) : std::nullopt;
        ++expected_position;
        confirmed_this_run = true;
        break;
      }
      case 6:
      case 7:
        press("Next");
        // Next stops at the last question; only Confirm leads on to the result screen.
        if (expected_position < count - 1) ++expected_position;
        break;
      default:
        press("Previous");
        // At the first question Previous changes nothing.
        if (expected_position > 0) --expected_position;
        break;
    }
    check(step);
    if (HasFatalFailure()) return;
  }
  // With too few runs the checks made at a restart would hardly be used.
  EXPECT_GT(runs, 5) << "the session should reach the result screen several times";
}
