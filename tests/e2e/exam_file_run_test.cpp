// An exam file run as a desk runs it: its title on the window, its intro
// telling what the attempt will be, its title over question 1, a result that
// shows the score and not the key, and a certificate headed with the exam's
// own names.
#include <filesystem>
#include <fstream>

#include "command_output.h"
#include "e2e/user_run.h"
#include "questions/bank_file.h"
#include "records/attempt_keeper.h"

namespace fs = std::filesystem;

TEST_F(UserRun, AnExamFileNamesTheWindowAndTheCertificateAndMayHideTheKey) {
  const fs::path folder = fs::temp_directory_path() / ("quiz-exam-" + std::to_string(getpid()));
  fs::create_directories(folder / "certificates");
  std::ofstream(folder / "fire.gift") << "Which way out? {=The stairs ~The lift}\n\n"
                                         "Which alarm? {=The red one ~None}\n";
  std::ofstream(folder / "fire.exam") << "title = Fire Safety 2027\n"
                                         "organisation = Veradune Facilities\n"
                                         "certificate-title = Fire Warden Certificate\n"
                                         "bank = fire.gift\n"
                                         "certificate = certificates\n"
                                         "record = results.sqlite\n"
                                         "pass-mark = 50\n"
                                         "show-answers = score-only\n"
                                         "intro = Two questions before you go on site.\n"
                                         "  .\n"
                                         "  Take your time.\n";
  bank = read_bank_file((folder / "fire.gift").string(), BankFormat::gift);
  QuizHooks twin_hooks;
  twin_hooks.exam_title = "Fire Safety 2027";
  twin_hooks.answer_sheet = false;
  show_exam_screens(twin_hooks);
  exam_screens = true;
  twin_hooks.pass_mark = parse_pass_mark("50");
  twin_hooks.intro = ExamIntro{"Fire Safety 2027",
                               "Two questions before you go on site.\n\nTake your time.\n\n"
                               "This exam has 2 questions.\n"
                               "There is no time limit.\n"
                               "The pass mark is 50%.\n"
                               "A certificate is written when you pass.\n"
                               "Candidate: Ada Lovelace\n"
                               "\n"
                               "Press 'Start the exam' when you are ready.",
                               "Start the exam"};
  title = "Fire Safety 2027";
  start(QuizProcess::Stdout::Capture,
        {"--exam", (folder / "fire.exam").string(), "--candidate", "Ada Lovelace"},
        std::move(twin_hooks),
        {"QUIZ_MACHINE_CONFIG=/nonexistent", "XDG_STATE_HOME=" + (folder / "state").string()});
  // The intro, compared with its twin as it is started: the exam's own texts.
  EXPECT_EQ(x.title(window), "Fire Safety 2027");
  save_screenshot(window, QUIZ_ARTIFACTS, "exam-file-intro");
  press("Start the exam");  // the exam's title over question 1
  choose(bank[0].answer);
  save_screenshot(window, QUIZ_ARTIFACTS, "exam-screens-question");
  press("Confirm");
  choose(bank[1].options[1]);
  // 1 of 2, 50%: passed; no answer sheet. The line saying the result is
  // being saved goes once the certificate is written, as the twin has it.
  press("Confirm");  // the review: every question answered
  save_screenshot(window, QUIZ_ARTIFACTS, "exam-screens-review");
  press("Submit");
  save_screenshot(window, QUIZ_ARTIFACTS, "exam-file-score-only");
  EXPECT_EQ(close_window(), 0);
  const std::string listing = expected_listing(bank);
  // Listed as always, once: the exam screens build the result screen once.
  EXPECT_EQ(quiz->read_stdout(), listing);

  std::vector<fs::path> pdfs;
  for (const auto& entry : fs::directory_iterator(folder / "certificates")) {
    pdfs.push_back(entry.path());
  }
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string text = command_output("pdftotext '" + pdfs[0].string() + "' -");
  for (const char* expected : {"Veradune Facilities", "Fire Warden Certificate", "Ada Lovelace",
                               "1 out of 2", "pass mark 50%"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
  EXPECT_EQ(text.find("Provider Competency"), std::string::npos) << text;

  // The record names the exam: its title, and its id, the SHA-256 of what
  // the file sets (no paths; a certificate is written) with the bank's
  // identity, as JSON with its keys in order.
  const std::string csv = command_output(std::string(QUIZ_BINARY) + " --export-results '" +
                                         (folder / "results.sqlite").string() + "'");
  const auto row = csv.substr(csv.find("\r\n") + 2);
  std::vector<std::string> cells;
  for (std::size_t at = 0; at < row.size();) {
    const std::size_t end = row.find_first_of(",\r", at);
    cells.push_back(row.substr(at, end - at));
    at = end + 1;
    if (row[end] == '\r') break;
  }
  ASSERT_EQ(cells.size(), 14u) << csv;
  const std::string rules =
      R"({"bank_sha256":")" + cells[8] +
      R"(","certificate":"yes","certificate-title":"Fire Warden Certificate",)"
      R"("intro":"Two questions before you go on site.\n\nTake your time.",)"
      R"("organisation":"Veradune Facilities","pass-mark":"50","show-answers":"score-only",)"
      R"("title":"Fire Safety 2027"})";
  std::ofstream(folder / "rules.json", std::ios::binary) << rules;
  const std::string id =
      command_output("sha256sum '" + (folder / "rules.json").string() + "'").substr(0, 64);
  EXPECT_EQ(std::vector<std::string>(cells.end() - 3, cells.end()),
            (std::vector<std::string>{"Fire Safety 2027", id, "false"}))
      << csv;
  fs::remove_all(folder);
}

// attempts = 1: a candidate with a finished attempt of the exam is told so
// at Start and stays on the intro; another candidate begins. With the store
// out of reach the exam goes on, and the attempt waits in the spool with the
// number its exam allows, for the store to count as it keeps it.
TEST_F(UserRun, AnExamAllowingOneAttemptRefusesTheSecond) {
  const fs::path folder = fs::temp_directory_path() / ("quiz-attempts-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "fire.gift") << "Which way out? {=The stairs ~The lift}\n";
  const std::string exam = "title = Fire Safety 2027\nbank = fire.gift\nattempts = 1\n";
  std::ofstream(folder / "fire.exam") << exam << "record = results.sqlite\n";
  std::ofstream(folder / "away.exam")
      << exam << "record = postgresql://127.0.0.1:1/exams?connect_timeout=2\n";
  bank = read_bank_file((folder / "fire.gift").string(), BankFormat::gift);
  title = "Fire Safety 2027";
  exam_screens = true;
  const std::vector<std::string> env = {"QUIZ_MACHINE_CONFIG=/nonexistent",
                                        "XDG_STATE_HOME=" + (folder / "state").string()};

  const auto sit = [&](const char* file, const std::string& candidate,
                       std::optional<std::string> refusal,
                       std::optional<std::string> result_line = std::nullopt) {
    SCOPED_TRACE(candidate + " with " + file);
    QuizHooks hooks;
    hooks.exam_title = title;
    show_exam_screens(hooks);
    hooks.intro = ExamIntro{title,
                            "This exam has 1 question.\nThere is no time limit.\n"
                            "No certificate is written.\nCandidate: " +
                                candidate + "\n\nPress 'Start the exam' when you are ready.",
                            "Start the exam"};
    if (refusal) {
      hooks.admit = [refusal](const std::string&, QuizHooks::Admission answer) { answer(refusal); };
    }
    if (result_line) {
      hooks.finished = [result_line](const QuizApp&) { return result_line; };
    }
    start(QuizProcess::Stdout::Capture,
          {"--exam", (folder / file).string(), "--candidate", candidate}, std::move(hooks), env);
    press("Start the exam");
    if (!refusal) {
      choose(bank[0].answer);
      press("Confirm");
      press("Submit");
    }
    EXPECT_EQ(close_window(), 0);
    twin.reset();
    for (const auto& child : tk.children(".")) tk.call("destroy", child);
  };
  sit("fire.exam", "Ada", std::nullopt);
  sit("fire.exam", "Ada",
      "Ada has 1 finished attempt of this exam, and it allows 1: it cannot be sat again.");
  sit("fire.exam", "Grace", std::nullopt);
  EXPECT_EQ(command_output("sqlite3 '" + (folder / "results.sqlite").string() +
                           "' \"SELECT group_concat(candidate || ':' || over_attempts, ' ')"
                           " FROM attempts\""),
            "Ada:0 Grace:0\n");

  sit("away.exam", "Ada", std::nullopt, std::string(AttemptKeeper::kSpooledLine));
  EXPECT_EQ(command_output("sqlite3 '" + (folder / "state" / "quiz" / "spool.sqlite").string() +
                           "' \"SELECT json_extract(attempt, '$.attempts_allowed') || ' ' ||"
                           " json_extract(attempt, '$.exam') FROM pending\""),
            "1 Fire Safety 2027\n");
  fs::remove_all(folder);
}
