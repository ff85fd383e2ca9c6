// The exam screens as a candidate meets them, by mouse and by keys: a choice
// kept when they move on and back, a double click on Confirm that skips no
// question, a review with questions unanswered (Submit asks, No the
// default; each question a way back), and a record holding exactly the
// answers the review showed.
#include <filesystem>
#include <fstream>

#include "command_output.h"
#include "e2e/user_run.h"
#include "questions/bank_file.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ExamScreensRun : public UserRun {
 protected:
  ~ExamScreensRun() override { fs::remove_all(folder); }

  // Keys typed into the real window; the twin is given the same by hand.
  void keys(const std::vector<std::string>& names) {
    std::this_thread::sleep_for(600ms);  // past the pause after a screen
    std::vector<std::string> args = {"key", "--delay", "60"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
    ASSERT_EQ(xdotool(args), 0);
  }

  // Submit clicked in the real window alone: the twin's would hold the test
  // in its own dialog.
  void click_submit() {
    std::this_thread::sleep_for(600ms);
    click_at(screen_point(*twin_widget("Button", "-text", "Submit")));
  }

  void twin_invoke(const char* widget_class, const char* option, const std::string& value) {
    tk.call(*twin_widget(widget_class, option, value), "invoke");
  }

  fs::path folder = fs::temp_directory_path() / ("quiz-exam-screens-" + std::to_string(getpid()));
};

TEST_F(ExamScreensRun, NoAnswerIsLostAndTheRecordIsWhatTheReviewShowed) {
  fs::create_directories(folder);
  std::ofstream(folder / "three.gift") << "First? {=one ~two ~three}\n\n"
                                          "Second? {=four ~five ~nine}\n\n"
                                          "Third? {=six ~seven}\n";
  bank = read_bank_file((folder / "three.gift").string(), BankFormat::gift);
  const std::string store = (folder / "results.sqlite").string();
  QuizHooks hooks;
  show_exam_screens(hooks);
  // The result screen opens saying it saves, and is sized with that line.
  hooks.finished = [](const QuizApp&) -> std::optional<std::string> {
    return "Saving your result\u2026";
  };
  hooks.intro = run_intro(
      "This exam has 3 questions.\nThere is no time limit.\nNo certificate is written.\n"
      "Candidate: Ada\n");
  exam_screens = true;
  start(QuizProcess::Stdout::Capture,
        {"--screens", "exam", "--bank", (folder / "three.gift").string(), "--record", store,
         "--candidate", "Ada"},
        std::move(hooks), {"XDG_STATE_HOME=" + (folder / "state").string()});
  keys({"Return"});  // Return starts
  twin_invoke("Button", "-text", "Start the exam");
  expect_same_screen("after Return on the intro");

  keys({"2"});  // the second option, by its number
  std::this_thread::sleep_for(600ms);
  tk.call("update");
  twin_invoke("Radiobutton", "-value", "two");
  expect_same_screen("after 2");
  press("Next");
  press("Previous");  // the choice is still there

  // A double click on Confirm, as a hand makes one: the second click lands
  // on question 2's Confirm, shown a moment ago, and does nothing.
  std::this_thread::sleep_for(600ms);
  click_at(screen_point(*twin_widget("Button", "-text", "Confirm")), 1, 2, 200);
  twin_invoke("Button", "-text", "Confirm");
  expect_same_screen("after a double click on Confirm");

  press("Confirm");  // question 2 left unanswered
  press("Confirm");  // question 3 too: the review, two unanswered
  save_screenshot(window, QUIZ_ARTIFACTS, "exam-screens-review-unanswered");
  press("Question 3: not answered");
  keys({"1"});
  twin_invoke("Radiobutton", "-value", "six");
  expect_same_screen("after 1");
  press("Review");

  click_submit();
  answer_dialog(x, "Submit the exam?", {"Return"});  // No, the default: the review stays
  expect_same_screen("after No");
  click_submit();
  answer_dialog(x, "Submit the exam?", {"Tab", "space"});  // Yes
  twin->time_up();                       // the twin's result, as its own Submit would show it
  tk.call("update");                     // the twin sized, as the window was, with the saving line
  twin->show_result_note(std::nullopt);  // kept: the line goes
  expect_same_screen("after Yes");
  EXPECT_EQ(close_window(), 0);

  EXPECT_EQ(command_output("sqlite3 '" + store +
                           "' \"SELECT group_concat(position || '=' || coalesce(chosen, '-'), ' ')"
                           " FROM (SELECT * FROM answers ORDER BY position)\""),
            "0=two 1=- 2=six\n");
}

// By keyboard alone: Return confirms the option chosen wherever Tab has
// put the focus (on another option, it chooses nothing); the arrow keys
// move the choice within the options.
TEST_F(ExamScreensRun, ReturnConfirmsTheOptionChosenWhateverHasTheFocus) {
  fs::create_directories(folder);
  std::ofstream(folder / "four.gift") << "First? {=one ~two ~three ~four}\n\n"
                                         "Second? {=five ~six ~seven ~eight}\n";
  bank = read_bank_file((folder / "four.gift").string(), BankFormat::gift);
  const std::string store = (folder / "results.sqlite").string();
  QuizHooks hooks;
  show_exam_screens(hooks);
  hooks.intro = run_intro(
      "This exam has 2 questions.\nThere is no time limit.\nNo certificate is written.\n"
      "Candidate: Ada\n");
  exam_screens = true;
  start(QuizProcess::Stdout::Capture,
        {"--screens", "exam", "--bank", (folder / "four.gift").string(), "--record", store,
         "--candidate", "Ada"},
        std::move(hooks), {"XDG_STATE_HOME=" + (folder / "state").string()});
  // The twin follows by hand, for the place of Submit in the review; each
  // step past its own pause after a screen.
  const auto twin_step = [&](const char* widget_class, const char* option, const char* value) {
    std::this_thread::sleep_for(600ms);
    tk.call("update");
    twin_invoke(widget_class, option, value);
  };
  keys({"Return"});
  twin_step("Button", "-text", "Start the exam");
  keys({"2", "Tab", "Tab", "Tab", "Return"});  // the focus on "three", "two" chosen
  twin_step("Radiobutton", "-value", "two");
  twin_step("Button", "-text", "Confirm");
  keys({"Down", "Down", "Down", "Up", "Return"});  // none, then five, six, seven, six
  twin_step("Radiobutton", "-value", "six");
  twin_step("Button", "-text", "Confirm");
  std::this_thread::sleep_for(600ms);
  tk.call("update");
  ASSERT_TRUE(twin_widget("Button", "-text", "Submit")) << twin_text(0);
  save_screenshot(window, QUIZ_ARTIFACTS, "exam-screens-keyboard-review");
  click_submit();  // every question answered: no question asked
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(command_output("sqlite3 '" + store +
                           "' \"SELECT group_concat(position || '=' || coalesce(chosen, '-'), ' ')"
                           " FROM (SELECT * FROM answers ORDER BY position)\""),
            "0=two 1=six\n");
}

}  // namespace

// screens = standard in an exam file: its own title and truthful intro, and
// the standard screens after it, pixel for pixel as the standard twin shows
// them (with no options at all, every other run here compares them).
TEST_F(UserRun, AnExamFileMayKeepTheStandardScreens) {
  const fs::path folder = fs::temp_directory_path() / ("quiz-standard-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "fire.gift") << "Which way out? {=The stairs ~The lift}\n\n"
                                         "Which alarm? {=The red one ~None}\n";
  std::ofstream(folder / "fire.exam") << "title = Fire Safety 2027\nbank = fire.gift\n"
                                         "screens = standard\n";
  bank = read_bank_file((folder / "fire.gift").string(), BankFormat::gift);
  title = "Fire Safety 2027";
  QuizHooks hooks;
  hooks.exam_title = title;
  hooks.intro =
      ExamIntro{title,
                "This exam has 2 questions.\nThere is no time limit.\n"
                "No certificate is written.\n\nPress 'Start the exam' when you are ready.",
                "Start the exam"};
  start(QuizProcess::Stdout::Capture, {"--exam", (folder / "fire.exam").string()}, std::move(hooks),
        {"QUIZ_MACHINE_CONFIG=/nonexistent"});
  press("Start the exam");
  choose(bank[0].answer);
  press("Next");  // the standard screens drop a choice not confirmed
  press("Previous");
  press("Confirm");
  press("Confirm");  // the result, at once
  EXPECT_EQ(twin_text(0), "Your Test Score is");
  EXPECT_EQ(close_window(), 0);
  fs::remove_all(folder);
}
