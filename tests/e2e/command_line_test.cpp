// The built binary's command line: what it prints, and its exit status,
// with no window opened for anything but an exam.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "command_output.h"
#include "e2e/process.h"

namespace {

int lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(CommandLine, HelpAndVersion) {
  const Outcome help = run_without_display({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: quiz [OPTION]...\n")) << help.out;
  for (const char* option :
       {"--record", "--candidate", "--export-results", "--init-store", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const Outcome version = run_without_display({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quiz 1.0.0\n");
}

TEST(CommandLine, BadOptionsExitTwoWithOneLine) {
  const std::vector<std::string> cases[] = {
      {"--bogus"},
      {"--record"},
      {"--record="},
      {"-x"},
      {"stray"},
      {"--candidate", ""},
      // Names no record, export or certificate could carry as one line.
      {"--candidate", "Bad\xffName"},
      {"--candidate", "Lone \xED\xA0\x80 surrogate"},
      {"--candidate", "Ada\nScore: 3 out of 3 (100.0%)"},
      {"--candidate", "Ada\x1b]0;title\x07"},
      {"--candidate", std::string(201, 'a')},
      {"--output", "report.html"},
      // A published exam: sat from a PostgreSQL record, its rules the server's.
      {"--exam-name", "Fire safety 2027"},
      {"--exam-name", "Fire safety 2027", "--record", "results.sqlite"},
      {"--exam-name", "Fire safety 2027", "--record", "service=exams", "--time-limit", "5"},
      {"--exam-name", "Fire safety 2027", "--record", "service=exams", "--bank", "x.gift"},
      {"--exam-name", "Two\nlines", "--record", "service=exams"},
      {"--publish", "service=exams"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const Outcome o = run_without_display(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_TRUE(o.err.starts_with("quiz: ")) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST(CommandLine, ATargetThatCanNeverWorkExitsOneBeforeAnyWindow) {
  const std::vector<std::string> cases[] = {
      {"--record", "/no/such/folder/results.sqlite"},
      {"--record", "postgresql://desk:secret@localhost/exams"},
      {"--export-results", "/no/such/results.sqlite"},
      {"--report", "/no/such/results.sqlite"},
      {"--report", "postgresql://desk:secret@localhost/exams"},
      {"--init-store", "postgresql://desk:secret@[::1"},
      {"--record", "postgresql://u:secret%zz@localhost/db"},
      {"--record", ":memory:"},
      {"--record", "file::memory:"},
      {"--record", "file:results.sqlite?cache=shared&mode=memory"},
      {"--record", "file:results.sqlite?mode=ro"},
      {"--record", "exam=2024.sqlite"},
      {"--certificate", "/no/such/folder"},
      {"--certificate", "/etc/hostname"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1]);
    const Outcome o = run_without_display(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_EQ(o.err.find("cannot open the display"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("secret"), std::string::npos) << "a password shown: " << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(":memory:")) << "an empty store file left behind";
  EXPECT_NE(run_without_display({"--record", "exam=2024.sqlite"}).err.find("(./exam=2024.sqlite)"),
            std::string::npos);
}

TEST(CommandLine, ABadBankIsOneLineNamingItsPlaceAndExitTwoBeforeAnyWindow) {
  const std::string folder = testing::TempDir() + "quiz-cli-bank-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder + "/" + name) << text;
    return folder + "/" + name;
  };
  const std::string gift = write("exam.gift", "Q {=a ~b}\n\nShort {=answer}\n");
  const std::string aiken = write("exam.text", "Q\nA. a\nB. b\nANSWER: C\n");
  // A file name is shown with its control characters escaped.
  const std::string titled = write("exam\x1b]0;owned\x07.gift", "Q {=a ~b}\n\nShort {=answer}\n");

  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bank", gift}, "quiz: " + gift + ":3:7: a short-answer question"},
      {{"--bank", titled},
       "quiz: " + folder + "/exam\\x1b]0;owned\\x07.gift:3:7: a short-answer question"},
      {{"--bank", aiken, "--bank-format", "aiken"}, "quiz: " + aiken + ":4:1: no right option"},
      {{"--bank", folder + "/missing.json"}, "quiz: " + folder + "/missing.json:1:1: cannot open"},
      {{"--bank", aiken}, "quiz: cannot tell the format of"},
      {{"--bank", gift, "--bank-format", "xml"}, "quiz: option '--bank-format' needs gift, aiken"},
      {{"--bank-format", "gift"}, "quiz: option '--bank-format' needs '--bank'"},
      {{"--export-bank", "csv"},
       "quiz: option '--export-bank' needs gift, aiken, json or moodlexml, not 'csv'"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[1]);
    const Outcome o = run_without_display(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_TRUE(o.err.starts_with(message)) << o.err;
    EXPECT_EQ(o.out, "");
  }
  std::filesystem::remove_all(folder);
}

// Learning platforms name their GIFT exports .txt: such a file is read as
// GIFT unless a format is given.
TEST(CommandLine, ATxtBankHoldingGiftIsReadAsGift) {
  const std::string folder = testing::TempDir() + "quiz-cli-txt-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/export.txt") << "Which? {=right ~wrong}\n";
  std::ofstream(folder + "/aiken.txt") << "Which?\nA. right\nB. wrong\nANSWER: A\n";
  const Outcome gift =
      run_without_display({"--bank", folder + "/export.txt", "--export-bank", "gift"});
  EXPECT_EQ(gift.status, 0) << gift.err;
  EXPECT_EQ(gift.out, "::Q1:: Which? {\n=right\n~wrong\n}\n");
  const Outcome aiken =
      run_without_display({"--bank", folder + "/aiken.txt", "--export-bank", "gift"});
  EXPECT_EQ(aiken.out, gift.out);
  const Outcome forced =
      run_without_display({"--bank", folder + "/export.txt", "--bank-format", "aiken"});
  EXPECT_EQ(forced.status, 2);
  EXPECT_TRUE(
      forced.err.ends_with("; the file holds GIFT answer braces: give --bank-format gift\n"))
      << forced.err;
  std::filesystem::remove_all(folder);
}

// A bank exported by a learning platform holds kinds of question this exam
// cannot show: named one line each and left out, or the first refuses it.
TEST(CommandLine, SkipUnsupportedNamesWhatItLeavesOut) {
  const std::string folder = testing::TempDir() + "quiz-cli-skip-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string bank = folder + "/export.xml";
  std::ofstream(bank) << "<quiz>\n"
                         "<question type=\"essay\"/>\n"
                         "<question type=\"truefalse\"><questiontext><text>Shown?</text>"
                         "</questiontext><answer fraction=\"100\"><text>true</text></answer>"
                         "</question>\n"
                         "  <question type=\"ddmarker\"/>\n"
                         "</quiz>\n";
  const Outcome refused = run_without_display({"--bank", bank});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "quiz: " + bank +
                             ":2:1: an essay question, which this exam cannot show "
                             "(--skip-unsupported leaves such questions out)\n");
  const Outcome skipped =
      run_without_display({"--bank", bank, "--skip-unsupported", "--export-bank", "json"});
  EXPECT_EQ(skipped.status, 0);
  EXPECT_EQ(skipped.err, "quiz: " + bank + ":2:1: skipped: an essay question\n" + "quiz: " + bank +
                             ":4:3: skipped: a drag-and-drop question\n" + "quiz: " + bank +
                             ": 1 question read, 2 skipped\n");
  EXPECT_NE(skipped.out.find("\"prompt\": \"Shown?\""), std::string::npos) << skipped.out;
  // The written bank reads back in Moodle XML as the same questions.
  std::ofstream(folder + "/again.xml")
      << run_without_display({"--bank", bank, "--skip-unsupported", "--export-bank", "moodlexml"})
             .out;
  EXPECT_EQ(run_without_display({"--bank", folder + "/again.xml", "--export-bank", "json"}).out,
            skipped.out);
  std::filesystem::remove_all(folder);
}

TEST(CommandLine, ExportBankWritesTheBankInUseAndExits) {
  const std::string folder = testing::TempDir() + "quiz-cli-export-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string json = run_without_display({"--export-bank", "json"}).out;
  for (const char* format : {"gift", "aiken", "json"}) {
    SCOPED_TRACE(format);
    const Outcome exported = run_without_display({"--export-bank", format});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, "");
    const std::string path = folder + "/bank." + (std::string(format) == "aiken" ? "txt" : format);
    std::ofstream(path) << exported.out;
    // Read back and written as JSON: the built-in bank, but for what GIFT and
    // Aiken cannot carry (blanks at either end of a text).
    const Outcome again = run_without_display({"--bank", path, "--export-bank", "json"});
    EXPECT_EQ(again.status, 0) << again.err;
    if (std::string(format) == "json") {
      EXPECT_EQ(again.out, json);
    } else {
      EXPECT_NE(again.out, json);
      EXPECT_NE(again.out.find("\"prompt\": \"When is Life Safety"), std::string::npos);
    }
  }
  std::filesystem::remove_all(folder);
}

// A store's export is written as it is read: 20,000 answers come out whole,
// and a reader that goes away after the first kilobyte stops the export
// with one line and status 1, not a success.
TEST(CommandLine, ExportsStreamAndStopAtTheFirstWriteThatFails) {
  const std::string folder = testing::TempDir() + "quiz-cli-stream-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string store = folder + "/results.sqlite";
  ASSERT_EQ(run_without_display({"--init-store", store}).status, 0);
  ASSERT_EQ(command_output("sqlite3 '" + store +
                           "' \""
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 1000) "
                           "INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, "
                           "ended_by, bank_sha256, score, questions, percent) SELECT 'id-' || i, "
                           "'Candidate ' || i, '2026-12-15T09:00:00Z', '2026-12-15T10:00:00Z', "
                           "'confirm', 'sha', 1, 20, '5.0%' FROM n; "
                           "WITH RECURSIVE q(p) AS (SELECT 0 UNION ALL SELECT p + 1 FROM q "
                           "WHERE p < 19) "
                           "INSERT INTO answers (attempt_id, position, prompt, chosen, "
                           "correct_answer, is_correct, shown_position) SELECT attempt_id, p, "
                           "'Question ' || p, 'a', 'a', 1, p FROM attempts, q; "
                           "SELECT count(*) FROM answers\""),
            "20000\n");
  const std::string quiz =
      std::string("env -u DISPLAY QUIZ_MACHINE_CONFIG=/nonexistent XDG_CONFIG_HOME=/nonexistent ") +
      QUIZ_BINARY;
  EXPECT_EQ(command_output(quiz + " --export-answers " + store + " | wc -l"), "20001\n");
  EXPECT_EQ(command_output(quiz + " --export-results " + store + " | wc -l"), "1001\n");
  const std::string said =
      command_output("bash -c '" + quiz + " --export-answers " + store + " 2>" + folder +
                     "/err | head -c 1000 >/dev/null; echo ${PIPESTATUS[0]}'");
  EXPECT_EQ(said, "1\n");
  std::ifstream err(folder + "/err");
  const std::string line((std::istreambuf_iterator<char>(err)), {});
  EXPECT_EQ(line, "quiz: cannot write standard output: Broken pipe\n");
  std::filesystem::remove_all(folder);
}

// An output that cannot be written fails loudly: a full disk or a closed
// standard output is one line and status 1, never a silent success.
TEST(CommandLine, AnOutputThatCannotBeWrittenIsAFailure) {
  const std::string folder = testing::TempDir() + "quiz-cli-full-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string store = folder + "/results.sqlite";
  ASSERT_EQ(run_without_display({"--init-store", store}).status, 0);
  const std::string quiz =
      std::string("QUIZ_MACHINE_CONFIG=/nonexistent XDG_CONFIG_HOME=/nonexistent ") + QUIZ_BINARY;
  const std::string tasks[] = {"--export-bank json",
                               "--export-bank gift",
                               "--export-results " + store,
                               "--export-answers " + store,
                               "--report " + store,
                               "--help",
                               "--version"};
  for (const auto& task : tasks) {
    for (const char* redirect : {">/dev/full", ">&-"}) {
      SCOPED_TRACE(task + " " + redirect);
      const std::string err = command_output("env -u DISPLAY " + quiz + " " + task + " 2>&1 " +
                                             redirect + "; echo \"status $?\"");
      EXPECT_TRUE(err.starts_with("quiz: cannot write standard output: ")) << err;
      EXPECT_TRUE(err.ends_with("\nstatus 1\n")) << err;
      EXPECT_EQ(lines(err), 2) << err;
    }
  }
  std::filesystem::remove_all(folder);
}
