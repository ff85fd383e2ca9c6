// The desk's sitting in process, on a real SQLite store and the real
// records module: what the candidate answered is what the store keeps, and
// desk after desk on one window (a kiosk's day) leaves nothing behind.
#include "desk/desk_sitting.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>

#include "command_output.h"
#include "quiz_fixture.h"

namespace {

// Sits an exam through DeskSitting with the app in the test's own Tcl interpreter, then reads the
// saved rows back with the sqlite3 command. Each test builds the options, the desk, then the app
// from the desk's questions and hooks, and attaches the two before pressing anything. The store is
// queried only after detach. Options and desk are locals while the app belongs to the fixture, so
// a desk may be destroyed before its app and has to be detached first.
class DeskSittingTest : public QuizTest {
 protected:
  DeskSittingTest() {
    std::filesystem::create_directories(folder_ / "state");
    // The variable holds for the whole process, so state files land in the test's folder and not
    // in the user's own until the destructor unsets it.
    setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
  }
  // The app goes first, while the state folder and the variable it was started with still exist.
  ~DeskSittingTest() override {
    app.reset();
    unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(folder_);
  }

  Options options_for(const std::string& candidate) {
    return parse_options({"quiz", "--record", store(), "--candidate", candidate});
  }
  std::string store() const { return (folder_ / "results.sqlite").string(); }
  // The SQL stands inside double quotes of a shell command, so it may hold single quotes but no
  // double quotes, dollar signs or backticks. Columns are joined by a space and each row ends in a
  // newline.
  std::string in_store(const std::string& sql) {
    return command_output("sqlite3 -separator ' ' '" + store() + "' \"" + sql + "\"");
  }

  // Commands of the interpreter but the widgets' own.
  std::set<std::string> commands() {
    std::set<std::string> names;
    const tk::Obj all = tk.call("info", "commands");
    int count = 0;
    Tcl_Obj** words = nullptr;
    // The words belong to the list held by `all` and are not copied here, so `all` must live until
    // the loop has made its strings.
    Tcl_ListObjGetElements(nullptr, all.get(), &count, &words);
    for (int i = 0; i < count; ++i) {
      const std::string name = Tcl_GetString(words[i]);
      // Tk names a widget's command after its path, which starts with a dot; these come and go
      // with the windows and would blur the comparison.
      if (!name.starts_with('.')) names.insert(name);
    }
    return names;
  }

  const std::vector<Question> questions_ = {
      Question("Which gas do plants take in?", {"Oxygen", "Carbon dioxide", "Helium"},
               "Carbon dioxide"),
      Question("How many legs has a spider?", {"Six", "Eight"}, "Eight"),
      Question("What is 7 x 6?", {"42", "36", "48"}, "42"),
      Question("Which is a prime?", {"9", "15", "17"}, "17")};

 private:
  std::filesystem::path folder_ =
      std::filesystem::path(::testing::TempDir()) / ("desk-sitting-" + std::to_string(::getpid()));
};

TEST_F(DeskSittingTest, WhatTheCandidateAnsweredIsWhatTheStoreKeeps) {
  const Options options = options_for("Ada Lovelace");
  DeskSitting desk(options, questions_);
  app.emplace(tk, ".", desk.shown_questions(), devnull(), desk.take_hooks());
  desk.attach(tk, *app);
  press("Start Quiz and Your Timer");
  // Right, wrong, right, and the last confirmed with nothing chosen.
  const std::vector<std::optional<std::string>> picks = {"Carbon dioxide", "Six", "42",
                                                         std::nullopt};
  int right = 0;
  for (std::size_t i = 0; i < picks.size(); ++i) {
    if (picks[i]) choose(*picks[i]);
    // An empty pick equals no answer, so the unanswered question counts as wrong: here right ends
    // at 2 and the row expected below reads 2 of 4, 50.0%.
    right += picks[i] == questions_[i].answer ? 1 : 0;
    press("Confirm");
  }
  ASSERT_TRUE(find("Label", "-text", "Your Test Score is")) << widget_tree();
  desk.detach();  // the save running off the event loop finishes

  EXPECT_EQ(in_store("SELECT candidate, score, questions, percent, ended_by FROM attempts"),
            "Ada Lovelace " + std::to_string(right) + " 4 " + std::to_string(100 * right / 4) +
                ".0% confirm\n");
  // coalesce shows the NULL of the unanswered question as a dash, which tells it from an empty
  // text.
  EXPECT_EQ(in_store("SELECT position, coalesce(chosen, '-'), is_correct FROM answers "
                     "ORDER BY position"),
            "0 Carbon dioxide 1\n1 Six 0\n2 42 1\n3 - 0\n");
}

TEST_F(DeskSittingTest, DeskAfterDeskOnOneWindowLeavesNoCommandBehind) {
  const std::set<std::string> before = commands();
  for (const char* candidate : {"Ada Lovelace", "Grace Hopper", "Mary Somerville"}) {
    SCOPED_TRACE(candidate);
    const Options options = options_for(candidate);
    auto desk = std::make_unique<DeskSitting>(options, questions_);
    app.emplace(tk, ".", desk->shown_questions(), devnull(), desk->take_hooks());
    desk->attach(tk, *app);
    press("Start Quiz and Your Timer");
    for (int i = 0; i < 4; ++i) press("Confirm");
    desk->detach();
    // What the window is told to do when closed is a command that exists.
    const std::string on_close = eval("wm", "protocol", ".", "WM_DELETE_WINDOW");
    // Taken down in the reverse order of making: the app holds the desk's hooks. The close command
    // was read before this, while the app was still there.
    app.reset();
    desk.reset();
    for (const auto& child : children()) eval("destroy", child);
    if (!on_close.empty()) {
      EXPECT_EQ(eval("info", "commands", on_close), "") << "a close command outlives its desk";
    }
  }
  // Comparing whole sets catches a command that was lost as well as one left behind.
  EXPECT_EQ(commands(), before);
  EXPECT_EQ(in_store("SELECT count(*) FROM attempts"), "3\n");
}

}  // namespace
