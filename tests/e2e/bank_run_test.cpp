// The built binary asking the questions of a bank file.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "command_output.h"
#include "e2e/user_run.h"
#include "exam/order.h"
#include "questions/bank_file.h"

namespace {

// Runs the built program on bank files written to a temporary folder, beside a twin in the test's
// own interpreter that is expected to show the same screens. A test sets `bank` to the questions
// the twin asks and the hooks to what its intro and result should say, then calls start. Each
// press and choose after that moves the exam on. At the end the window is closed and the exit
// code, the listing on standard output and mostly the messages on standard error are compared.
class BankRun : public UserRun {
 protected:
  ~BankRun() override { std::filesystem::remove_all(folder); }

  // Makes the folder when first needed. Binary mode keeps the bytes as given, and the stream
  // closes within the statement, so the file is complete when the program opens it.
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
  // The twin's questions come from the same reader as the program's, so this run compares the
  // screens; the count below and the check of the listing's text guard the reading itself.
  bank = read_bank_file(path, BankFormat::gift);
  ASSERT_EQ(bank.size(), 3U);
  QuizHooks hooks;
  // The intro is written out by hand, so the count of questions and the lines on time and
  // certificate are checked word for word.
  hooks.intro = run_intro(
      "This exam has 3 questions.\nThere is no time limit.\nNo certificate is written.\n");
  start(QuizProcess::Stdout::Capture, {"--bank", path}, std::move(hooks));
  press("Start the exam");
  save_screenshot(window, QUIZ_ARTIFACTS, "bank-question-1");
  choose("CO2");
  press("Confirm");
  // The statement is marked {T}, so this is the wrong pick; with the other two right the result is
  // 2 of 3, 66.67%.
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
  // Checks the expected listing itself, as both sides could otherwise agree on a wrong text: the
  // gap in the middle of a sentence is shown as a blank.
  EXPECT_NE(listing.find("Q3. Report a fall within _____."), std::string::npos);
  EXPECT_EQ(quiz->read_stderr(), "");
}

// A learning platform's Moodle XML export, texts in HTML and an essay among
// them: the window shows the words as the twin given the plain texts (written
// out here by hand) shows them, pixel for pixel.
TEST_F(BankRun, AMoodleXmlExportInHtmlShowsItsWords) {
  const std::string path = write(
      "export.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
      "<question type=\"category\"><category><text>$course$/top</text></category></question>\n"
      "<question type=\"multichoice\"><name><text>Exits</text></name>\n"
      "<questiontext format=\"html\"><text><![CDATA[<p dir=\"ltr\" style=\"text-align: "
      "left;\">Which exits may be <b>locked</b>&nbsp;during work hours?</p><ul><li>front</li>"
      "<li>rear</li></ul>]]></text></questiontext>\n"
      "<single>true</single>\n"
      "<answer fraction=\"100\" format=\"html\"><text>&lt;p&gt;None of &lt;i&gt;them&lt;/i&gt;"
      "&lt;/p&gt;</text></answer>\n"
      "<answer fraction=\"-50\" format=\"html\"><text>Front &amp;amp; rear</text></answer>\n"
      "<answer fraction=\"0\" format=\"plain_text\"><text>&lt;rear&gt; only</text></answer>\n"
      "</question>\n"
      "<question type=\"essay\"><questiontext><text>Describe a drill.</text></questiontext>"
      "</question>\n"
      "<question type=\"truefalse\"><questiontext format=\"moodle_auto_format\"><text>Fire doors "
      "may be\npropped open.</text></questiontext>\n"
      "<answer fraction=\"0\"><text>true</text></answer><answer fraction=\"100\"><text>false"
      "</text></answer></question>\n"
      "</quiz>\n");
  // The bytes E2 80 A2 are a bullet in UTF-8, put before each list item. The HTML answer with the
  // doubly escaped ampersand is decoded twice, once as XML and once as HTML, while the plain one
  // is decoded once and keeps its angle brackets. The answer with fraction 100 is the right one;
  // -50 just makes a wrong option.
  bank = {{"Which exits may be locked during work hours?\n\xE2\x80\xA2 front\n\xE2\x80\xA2 rear",
           {"None of them", "Front & rear", "<rear> only"},
           "None of them"},
          {"Fire doors may be\npropped open.", {"True", "False"}, "False"}};
  QuizHooks hooks;
  hooks.intro = run_intro(
      "This exam has 2 questions.\nThere is no time limit.\nNo certificate is written.\n");
  start(QuizProcess::Stdout::Capture, {"--bank", path, "--skip-unsupported"}, std::move(hooks));
  press("Start the exam");
  save_screenshot(window, QUIZ_ARTIFACTS, "moodle-question-1");
  choose("None of them");
  press("Confirm");
  // The export gives "false" the full fraction, so this is wrong and the score is 1 of 2.
  choose("True");
  press("Confirm");
  EXPECT_EQ(twin_text(2), "Results: You scored 1 out of 2.");
  EXPECT_EQ(close_window(), 0);
  const std::string listing = expected_listing(bank);
  EXPECT_EQ(quiz->read_stdout(), listing + listing);
  EXPECT_EQ(quiz->read_stderr(), "quiz: " + path + ":11:1: skipped: an essay question\n" +
                                     "quiz: " + path + ": 2 questions read, 1 skipped\n");
}

// The right option reads "None": it does not start chosen, and Confirm
// without touching anything scores nothing.
TEST_F(BankRun, AnOptionReadingNoneIsNotChosenForTheCandidate) {
  const std::string path = write("none.json", R"({"questions":[{"prompt":"Which is right?",)"
                                              R"("options":["None","Other"],"answer":"None"}]})");
  bank = read_bank_file(path, BankFormat::json);
  QuizHooks hooks;
  hooks.intro =
      run_intro("This exam has 1 question.\nThere is no time limit.\nNo certificate is written.\n");
  start(QuizProcess::Stdout::Capture, {"--bank", path}, std::move(hooks));
  press("Start the exam");
  press("Confirm");
  // If an empty choice were held as the text "None", it would equal the answer and score 1 out of
  // 1.
  EXPECT_EQ(twin_text(2), "Results: You scored 0 out of 1.");
  EXPECT_EQ(close_window(), 0);
}

TEST_F(BankRun, TheBuiltInBankExportedAsJsonIsTheSameExam) {
  // The exporter has to end well before its output is used; that output is then written unchanged
  // to the file the second run reads.
  QuizProcess exporter({"DISPLAY"}, QuizProcess::Stdout::Capture, {"--export-bank", "json"});
  ASSERT_EQ(exporter.wait(), 0);
  const std::string path = write("built-in.json", exporter.read_stdout());

  // The twin asks the built-in bank; every question and the result must
  // match pixel for pixel. The intro tells the run as it is.
  QuizHooks hooks;
  hooks.intro = run_intro(
      "This exam has 30 questions.\nThere is no time limit.\nNo certificate is written.\n");
  start(QuizProcess::Stdout::Capture, {"--bank", path}, std::move(hooks));
  press("Start the exam");
  for (std::size_t q = 0; q < bank.size(); ++q) {
    // Takes the first option whether right or wrong, so the result has no fixed score here and
    // only its heading is checked by text.
    choose(bank[q].options.front());
    press("Confirm");
  }
  EXPECT_EQ(twin_text(0), "Your Test Score is");
  EXPECT_EQ(close_window(), 0);
  // Built from the bank in the program and not from the exported file, so a text lost in the
  // export would show.
  const std::string listing = expected_listing(make_question_bank());
  EXPECT_EQ(quiz->read_stdout(), listing + listing);
}

}  // namespace

// A shuffled exam with a pass mark, replayed by its seed: the real window is
// the twin of the order that seed gives, screen by screen, and the listing
// follows the order shown.
TEST_F(BankRun, AShuffledExamIsTheOrderItsSeedGives) {
  const std::string path = write("three.gift",
                                 "First? {=one ~two ~three}\n\n"
                                 "Second? {=four ~five ~six}\n\n"
                                 "Third? {=seven ~eight ~nine}\n");
  const QuestionBank in_file = read_bank_file(path, BankFormat::gift);
  const ShownOrder order = make_order(in_file, Shuffle::kBoth, std::nullopt, 4242);
  // If the seed left everything in place, a program that ignored the shuffle would pass the test
  // too.
  ASSERT_NE(order, bank_order(in_file)) << "a seed that moves something";
  bank = questions_as_shown(in_file, order);
  QuizHooks hooks;
  // Two of three is 66.666...%, just under 66.67 when taken exactly; the attempt passes only
  // because the score is rounded before it is held against the mark.
  hooks.pass_mark = parse_pass_mark("66.67");
  hooks.intro = run_intro(
      "This exam has 3 questions.\nThere is no time limit.\nThe pass mark is 66.67%.\n"
      "No certificate is written.\n");
  start(QuizProcess::Stdout::Capture,
        {"--bank", path, "--shuffle", "both", "--seed", "4242", "--pass-mark", "66.67"},
        std::move(hooks));
  press("Start the exam");
  choose(bank[0].answer);
  press("Confirm");
  choose(bank[1].answer);
  press("Confirm");
  // Picks an option that is sure to be wrong wherever the shuffle put the right one: the first, or
  // the second if the first is the answer.
  choose(bank[2].options[0] == bank[2].answer ? bank[2].options[1] : bank[2].options[0]);
  press("Confirm");
  save_screenshot(window, QUIZ_ARTIFACTS, "shuffled-result-pass-mark");
  EXPECT_EQ(twin_text(3), "Pass mark 66.67%: passed");
  EXPECT_EQ(close_window(), 0);
  const std::string listing = expected_listing(bank);
  EXPECT_EQ(quiz->read_stdout(), listing + listing);
  // The listing must not fall back to the order of the file.
  EXPECT_NE(listing, expected_listing(in_file));
}

// With a pass mark, only a passed attempt earns a certificate; the result
// screen says when none is written.
TEST_F(BankRun, OnlyAPassedAttemptGetsACertificate) {
  const std::string path = write("one.gift", "Which? {=right ~wrong}\n");
  bank = read_bank_file(path, BankFormat::gift);
  const std::string certificates = (folder / "certificates").string();
  std::filesystem::create_directories(certificates);
  // The failed attempt comes first and both share one folder, so the single PDF counted after the
  // loop shows that the first run wrote none.
  for (const bool pass : {false, true}) {
    SCOPED_TRACE(pass ? "passed" : "not passed");
    QuizHooks hooks;
    hooks.pass_mark = parse_pass_mark("100");
    hooks.intro = run_intro(
        "This exam has 1 question.\nThere is no time limit.\nThe pass mark is 100%.\n"
        "A certificate is written when you pass.\nCandidate: Ada\n");
    if (!pass) {
      // Gives the twin the line the program shows in place of a certificate, so that the two
      // result screens still match.
      hooks.finished = [](const QuizApp&) -> std::optional<std::string> {
        return "No certificate is written for an attempt that did not pass.";
      };
    }
    start(
        QuizProcess::Stdout::Capture,
        {"--bank", path, "--certificate", certificates, "--candidate", "Ada", "--pass-mark", "100"},
        std::move(hooks));
    press("Start the exam");
    // The failing run confirms with nothing chosen: 0 of 1 against a mark of 100.
    if (pass) choose("right");
    press("Confirm");
    EXPECT_EQ(close_window(), 0);
    // The next round starts a new twin in the same window, so the old one and its widgets have to
    // go first.
    twin.reset();
    for (const auto& child : tk.children(".")) tk.call("destroy", child);
  }
  std::vector<std::filesystem::path> pdfs;
  for (const auto& entry : std::filesystem::directory_iterator(certificates)) {
    pdfs.push_back(entry.path());
  }
  // Stops the test here when there is none, because the first entry is used below.
  ASSERT_EQ(pdfs.size(), 1u) << "the passed attempt's only";
  // The dash makes pdftotext write to standard output, where command_output can read it.
  const std::string text = command_output("pdftotext '" + pdfs[0].string() + "' -");
  EXPECT_NE(text.find("1 out of 1 (100.0%; passed, pass mark 100%)"), std::string::npos) << text;
}
