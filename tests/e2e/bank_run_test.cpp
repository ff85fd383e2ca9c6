// The built binary asking the questions of a bank file.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/user_run.h"
#include "questions/bank_file.h"

namespace {

class BankRun : public UserRun {
 protected:
  ~BankRun() override { std::filesystem::remove_all(folder); }

  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quiz-bank-run-" + std::to_string(getpid()));
};

TEST_F(BankRun, AThreeQuestionGiftBankFromStartToResult) {
  const std::string path = write("three.gift",
                                 "// three questions\n"
                                 "::Fire:: Which extinguisher is for electrical fires? {\n"
                                 "  =CO2\n  ~Water\n  ~Foam\n  ~Wet chemical\n  ~Sand\n"
                                 "  ~Powder\n  ~None of them\n}\n"
                                 "\n"
                                 "::Drill:: Fire drills are held every month.{T}\n"
                                 "\n"
                                 "Report a fall within {~a week =one hour ~a month}.\n");
  bank = read_bank_file(path, BankFormat::gift);
  ASSERT_EQ(bank.size(), 3U);
  start(QuizProcess::Stdout::Capture, {"--bank", path});
  EXPECT_EQ(twin_text(1).substr(0, 49), "The test will have 3 questions to be completed in");

  press("Start Quiz and Your Timer");
  save_screenshot(window, QUIZ_ARTIFACTS, "bank-question-1");
  choose("CO2");
  press("Confirm");
  choose("False");
  press("Confirm");  // wrong
  press("Next");     // nothing after question 3
  choose("one hour");
  save_screenshot(window, QUIZ_ARTIFACTS, "bank-question-3");
  press("Confirm");
  save_screenshot(window, QUIZ_ARTIFACTS, "bank-result");
  EXPECT_EQ(twin_text(1), "66.67%");
  EXPECT_EQ(twin_text(2), "Results: You scored 2 out of 3.");

  EXPECT_EQ(close_window(), 0);
  const std::string listing = expected_listing(bank);
  EXPECT_EQ(quiz->read_stdout(), listing + listing);
  EXPECT_NE(listing.find("Q3. Report a fall within _____."), std::string::npos);
  EXPECT_EQ(quiz->read_stderr(), "");
}

// The right option reads "None": it does not start chosen, and Confirm
// without touching anything scores nothing.
TEST_F(BankRun, AnOptionReadingNoneIsNotChosenForTheCandidate) {
  const std::string path = write("none.json", R"({"questions":[{"prompt":"Which is right?",)"
                                              R"("options":["None","Other"],"answer":"None"}]})");
  bank = read_bank_file(path, BankFormat::json);
  start(QuizProcess::Stdout::Capture, {"--bank", path});
  press("Start Quiz and Your Timer");
  press("Confirm");
  EXPECT_EQ(twin_text(2), "Results: You scored 0 out of 1.");
  EXPECT_EQ(close_window(), 0);
}

TEST_F(BankRun, TheBuiltInBankExportedAsJsonIsTheSameExam) {
  QuizProcess exporter({"DISPLAY"}, QuizProcess::Stdout::Capture, {"--export-bank", "json"});
  ASSERT_EQ(exporter.wait(), 0);
  const std::string path = write("built-in.json", exporter.read_stdout());

  // The twin asks the built-in bank; every screen must match pixel for pixel.
  start(QuizProcess::Stdout::Capture, {"--bank", path});
  press("Start Quiz and Your Timer");
  for (std::size_t q = 0; q < bank.size(); ++q) {
    choose(bank[q].options.front());
    press("Confirm");
  }
  EXPECT_EQ(twin_text(0), "Your Test Score is");
  EXPECT_EQ(close_window(), 0);
  const std::string listing = expected_listing(make_question_bank());
  EXPECT_EQ(quiz->read_stdout(), listing + listing);
}

}  // namespace
