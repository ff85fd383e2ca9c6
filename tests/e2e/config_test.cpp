// Configuration files, read by the real binary: the machine's (pointed at by
// QUIZ_MACHINE_CONFIG, as only the tests do) and the user's (under
// XDG_CONFIG_HOME). What won is seen in what the program does: the bank it
// exports, or the target it refuses before any window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/user_run.h"
#include "questions/bank_file.h"

namespace {

namespace fs = std::filesystem;

class ConfigFiles : public ::testing::Test {
 protected:
  ConfigFiles() {
    fs::create_directories(folder / "xdg" / "quiz");
    for (const char* name : {"machine", "user", "line"}) {
      std::ofstream(folder / (std::string(name) + ".json"))
          << R"({"questions": [{"prompt": ")" << name
          << R"(", "options": ["a", "b"], "answer": "a"}]})";
    }
  }
  ~ConfigFiles() override { fs::remove_all(folder); }

  void machine(const std::string& text) { std::ofstream(folder / "machine.conf") << text; }
  void user(const std::string& text) {
    std::ofstream(folder / "xdg" / "quiz" / "quiz.conf") << text;
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }

  Outcome run(const std::vector<std::string>& args) {
    return run_without_display(
        args, {"QUIZ_MACHINE_CONFIG=" + path("machine.conf"), "XDG_CONFIG_HOME=" + path("xdg")});
  }

  // The prompt of the one question of the bank in use.
  std::string bank_in_use(const std::vector<std::string>& args = {}) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--export-bank", "json"});
    const Outcome o = run(all);
    EXPECT_EQ(o.status, 0) << o.err;
    const auto bank = read_bank_text(o.out, BankFormat::json);
    return bank.size() == 1 ? bank[0].prompt : "the built-in bank";
  }

  fs::path folder = fs::temp_directory_path() / ("quiz-config-" + std::to_string(getpid()));
};

TEST_F(ConfigFiles, TheCommandLineWinsOverTheUserWhoWinsOverTheMachine) {
  EXPECT_EQ(bank_in_use(), "the built-in bank") << "no files";
  machine("bank = " + path("machine.json") + "\n");
  EXPECT_EQ(bank_in_use(), "machine");
  user("bank = " + path("user.json") + "\n");
  EXPECT_EQ(bank_in_use(), "user");
  EXPECT_EQ(bank_in_use({"--bank", path("line.json")}), "line");

  // Each key on its own: the user's record, the machine's certificate folder
  // (the first refused before any window names which was used, and the
  // file and line that set it).
  machine("record = /no/such/machine/results.sqlite\ncertificate = /no/such/machine-certs\n");
  user("record = /no/such/user/results.sqlite\n");
  Outcome o = run({});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("/no/such/machine-certs"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("(set in " + path("machine.conf") + ":2)"), std::string::npos) << o.err;
  user("record = /no/such/user/results.sqlite\ncertificate = " + path("") + "\n");
  o = run({});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("/no/such/user/results.sqlite"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("(set in " + path("xdg/quiz/quiz.conf") + ":1)"), std::string::npos)
      << o.err;
  o = run({"--record", "/no/such/line/results.sqlite"});
  EXPECT_NE(o.err.find("/no/such/line/results.sqlite"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("(set in"), std::string::npos) << "the command line's own: " << o.err;
}

// Every user can read the machine's file: a password there is refused as it
// is on the command line, and never shown.
TEST_F(ConfigFiles, APasswordInAFileIsRefusedUnshown) {
  machine("record = postgresql://desk:secret@localhost/exams\n");
  const Outcome o = run({});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("holds a password"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("secret"), std::string::npos) << o.err;
}

TEST_F(ConfigFiles, ABankAndItsFormatComeFromTheSameFile) {
  fs::copy_file(path("machine.json"), path("machine.bank"));
  fs::copy_file(path("user.json"), path("user.questions"));
  machine("bank = " + path("machine.bank") + "\nbank-format = json\n");
  EXPECT_EQ(bank_in_use(), "machine");
  // The user's bank, named .json, is not read with a format meant for another file.
  user("bank = " + path("user.json") + "\n");
  EXPECT_EQ(bank_in_use(), "user");
  EXPECT_EQ(bank_in_use({"--bank", path("user.questions"), "--bank-format", "json"}), "user");
}

// A mixed bank for every desk: the machine's file may leave out what the
// exam cannot show, and a user's file may not want that.
TEST_F(ConfigFiles, SkipUnsupportedComesFromAFileToo) {
  std::ofstream(folder / "mixed.gift") << "Essay? {}\n\nShown? {=a ~b}\n";
  machine("bank = " + path("mixed.gift") + "\nskip-unsupported = yes\n");
  const Outcome skipping = run({"--export-bank", "json"});
  EXPECT_EQ(skipping.status, 0) << skipping.err;
  EXPECT_EQ(skipping.err, "quiz: " + path("mixed.gift") + ":1:8: skipped: an essay question\n" +
                              "quiz: " + path("mixed.gift") + ": 1 question read, 1 skipped\n");
  user("skip-unsupported = no\n");
  EXPECT_EQ(run({"--export-bank", "json"}).status, 2);
  EXPECT_EQ(run({"--skip-unsupported", "--export-bank", "json"}).status, 0);
}

TEST_F(ConfigFiles, CommentsBlankLinesAndSpacesAreAllowed) {
  machine("# the desks' exam\n\n   # indented comment\n\t bank\t=  " + path("machine.json") +
          "  \r\n\n");
  EXPECT_EQ(bank_in_use(), "machine");
}

TEST_F(ConfigFiles, ABadFileIsOneLineNamingItsLineAndExitTwo) {
  const std::string machine_file = path("machine.conf");
  const std::pair<std::string, std::string> cases[] = {
      {"colour = blue\n", ":1: unknown key 'colour'"},
      {"# fine\n\ncandidate = Ada\n", ":3: 'candidate' cannot be set in a file"},
      {"time-limit = 0\n", ":1: 'time-limit' needs whole minutes from 1 to 600, not '0'"},
      {"time-limit = forty\n", ":1: 'time-limit' needs whole minutes"},
      {"bank-format = xml\n", ":1: 'bank-format' needs gift, aiken, json or moodlexml, not 'xml'"},
      {"skip-unsupported = maybe\n", ":1: 'skip-unsupported' needs yes or no, not 'maybe'"},
      {"bank-format = gift\n", ":1: 'bank-format' needs 'bank' in the same file"},
      {"bank = /exams/bank.csv\n", ":1: cannot tell the format of '/exams/bank.csv'"},
      {"record\n", ":1: expected 'key = value'"},
      {"record =\n", ":1: 'record' needs a value"},
      {"time-limit = 30\ntime-limit = 40\n", ":2: 'time-limit' is already set on line 1"},
      {"shuffle = everything\n", ":1: 'shuffle' needs questions, options or both"},
      {"draw = 0\n", ":1: 'draw' needs a number of questions from 1"},
      {"pass-mark = 80%\n", ":1: 'pass-mark' needs a percentage from 0 to 100"},
      {"seed = 7\n", ":1: unknown key 'seed'"},
      {"zoom = 500\n", ":1: 'zoom' needs a percentage from 100 to 400, not '500'"},
      {"read-aloud = yes\n", ":1: unknown key 'read-aloud'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    machine(text);
    const Outcome o = run({});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.starts_with("quiz: " + machine_file + message)) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // A bad user file is named as well, and so is a file that is a folder.
  machine("");
  user("bank = x.json\nbogus = 1\n");
  Outcome o = run({});
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("quiz: " + path("xdg") + "/quiz/quiz.conf:2: unknown key"))
      << o.err;
  fs::remove(path("machine.conf"));
  fs::create_directory(path("machine.conf"));
  user("");
  o = run({});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "quiz: " + machine_file + ": not a regular file\n");
  // --help and --version read no file.
  EXPECT_EQ(run({"--version"}).status, 0);
}

// An exam file comes after the command line and before the configuration
// files, whether the command line names it or a file does; what it names
// without a leading '/' lies beside it; the machine's locks hold for it.
TEST_F(ConfigFiles, AnExamFileComesAfterTheCommandLineAndBeforeTheFiles) {
  fs::create_directories(folder / "exams");
  std::ofstream(folder / "exams" / "exam.json")
      << R"({"questions": [{"prompt": "exam", "options": ["a", "b"], "answer": "a"}]})";
  const std::string exam = path("exams/fire.exam");
  std::ofstream(exam) << "title = Fire Safety 2027\nbank = exam.json\n";
  machine("bank = " + path("machine.json") + "\n");
  user("bank = " + path("user.json") + "\n");
  EXPECT_EQ(bank_in_use({"--exam", exam}), "exam");
  EXPECT_EQ(bank_in_use({"--exam", exam, "--bank", path("line.json")}), "line");
  user("exam = " + exam + "\nbank = " + path("user.json") + "\n");
  EXPECT_EQ(bank_in_use(), "exam") << "named by the user's file";
  user("");
  machine("exam = " + exam + "\n");
  EXPECT_EQ(bank_in_use(), "exam") << "named by the machine's file";

  const std::string locked_by = " is locked by " + path("machine.conf") + "\n";
  machine("bank = " + path("machine.json") + "\nlock = bank\n");
  Outcome o = run({"--exam", exam, "--export-bank", "json"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "quiz: bank" + locked_by);
  machine("exam = " + exam + "\nlock = exam\n");
  o = run({"--exam", path("other.exam"), "--export-bank", "json"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "quiz: exam" + locked_by);
}

// A bad exam file: one line naming the file and its line, exit status 2,
// nothing written and no window.
TEST_F(ConfigFiles, ABadExamFileIsOneLineNamingItsLineAndExitTwo) {
  const std::string exam = path("bad.exam");
  std::ofstream(path("intro.txt")) << "Welcome.\n";
  const std::pair<std::string, std::string> cases[] = {
      {"colour = blue\n", ":1: unknown key 'colour'; the keys are record, exam,"},
      {"title = A\ntitle = B\n", ":2: 'title' is already set on line 1"},
      {"title =\n", ":1: 'title' needs a value"},
      {"title = " + std::string(201, 'x') + "\n", ":1: 'title' is longer than 200 characters"},
      {"organisation = A\tB\n", ":1: 'organisation' holds a control character"},
      {"intro = Hello\nintro-file = intro.txt\n",
       ":2: 'intro' and 'intro-file' are one or the other"},
      {"intro-file = missing.txt\n", ":1: 'intro-file': " + path("missing.txt")},
      {"attempts = 0\n", ":1: 'attempts' needs a number of attempts from 1 to 1000, not '0'"},
      {"show-answers = some\n", ":1: 'show-answers' needs all or score-only, not 'some'"},
      {"screens = fancy\n", ":1: 'screens' needs exam or standard, not 'fancy'"},
      {"exam = other.exam\n", ":1: an exam file cannot name another exam"},
      {"exam-name = Fire drill\n", ":1: an exam file cannot name another exam"},
      {"access-code = abcde\n", ":1: 'access-code' needs from 6 to 64 characters"},
      {"# fine\nlock = bank\n", ":2: only " + path("machine.conf") + " may lock keys"},
      {"title = Caf\xE9\n", ":1: not valid UTF-8 text"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    std::ofstream(exam, std::ios::trunc) << text;
    const Outcome o = run({"--exam", exam});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.starts_with("quiz: " + exam + message)) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
  }
  const Outcome o = run({"--exam", path("none.exam")});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "quiz: " + path("none.exam") + ": cannot open the file: No such file or directory\n");
}

// The machine's file can lock keys, so that a candidate cannot change the
// exam from their own account: the user's file and the command line setting
// a locked key are refused.
TEST_F(ConfigFiles, LockedKeysCannotBeSetByTheUserOrOnTheCommandLine) {
  const std::string locked_by = " is locked by " + path("machine.conf") + "\n";
  machine("bank = " + path("machine.json") + "\nlock = time-limit, bank, record\n");
  EXPECT_EQ(bank_in_use(), "machine");
  const struct {
    std::string user_file;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"time-limit = 600\n", {}, "quiz: time-limit" + locked_by},
      {"", {"--time-limit", "600"}, "quiz: time-limit" + locked_by},
      {"bank = " + path("user.json") + "\n", {}, "quiz: bank" + locked_by},
      {"", {"--bank", path("user.json")}, "quiz: bank" + locked_by},
      {"", {"--record", path("mine.sqlite")}, "quiz: record" + locked_by},
      {"lock = certificate\n",
       {},
       "quiz: " + path("xdg") + "/quiz/quiz.conf:1: only " + path("machine.conf") +
           " may lock keys\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user_file + (c.args.empty() ? "" : c.args[0]));
    user(c.user_file);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--export-bank", "json"});
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, c.error);
    EXPECT_EQ(o.out, "");
  }
  // What is not locked stays the user's to set.
  user("certificate = " + folder.string() + "\n");
  EXPECT_EQ(bank_in_use(), "machine");
  machine("lock = time-limit, colour\n");
  EXPECT_TRUE(run({}).err.starts_with("quiz: " + path("machine.conf") +
                                      ":1: 'lock' takes keys of this file"));
}

// The exam as the machine's file sets it up for every desk, started plainly
// as the menu starts it: the file's bank and time limit, the user's time
// limit over the machine's.
class ConfiguredRun : public UserRun {};

TEST_F(ConfiguredRun, StartsTheExamTheFilesDescribe) {
  const fs::path folder =
      fs::temp_directory_path() / ("quiz-configured-" + std::to_string(getpid()));
  fs::create_directories(folder / "xdg" / "quiz");
  std::ofstream(folder / "exam.gift") << "Fire drills are held every month. {T}\n\n"
                                         "Report a fall within {~a week =one hour ~a month}.\n";
  std::ofstream(folder / "machine.conf")
      << "# every desk\nbank = " << (folder / "exam.gift").string() << "\ntime-limit = 7\n";
  std::ofstream(folder / "xdg" / "quiz" / "quiz.conf") << "time-limit = 9\n";

  bank = read_bank_file(folder / "exam.gift", BankFormat::gift);
  QuizHooks hooks;
  hooks.intro = run_intro(
      "This exam has 2 questions.\nYou have 9 minutes from Start.\nNo certificate is written.\n",
      true);
  start(QuizProcess::Stdout::Capture, {}, std::move(hooks),
        {"QUIZ_MACHINE_CONFIG=" + (folder / "machine.conf").string(),
         "XDG_CONFIG_HOME=" + (folder / "xdg").string()});
  EXPECT_EQ(close_window(), 0);
  fs::remove_all(folder);
}

}  // namespace

namespace {

// A seed replays an order: with a record, a candidate could preview draws
// and sit the one they like. Only the machine's file may allow it, and it
// may lock it outright.
TEST_F(ConfigFiles, ASeedForARecordedAttemptIsTheMachinesToAllow) {
  const std::vector<std::string> replay = {"--shuffle", "both",          "--seed",
                                           "5",         "--export-bank", "json"};
  std::vector<std::string> recorded = {"--record", path("results.sqlite")};
  recorded.insert(recorded.end(), replay.begin(), replay.end());
  struct Case {
    const char* machine_file;
    const char* user_file;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"", "", replay, 0, ""},
      {"", "", recorded, 2, "needs 'allow-seed = yes' in"},
      {"allow-seed = no\n", "", recorded, 2, "needs 'allow-seed = yes' in"},
      {"allow-seed = yes\n", "", recorded, 0, ""},
      {"", "allow-seed = yes\n", recorded, 2, "may allow a seed"},
      {"allow-seed = maybe\n", "", replay, 2, "'allow-seed' needs yes or no"},
      {"lock = seed\nallow-seed = yes\n", "", replay, 2, "seed is locked by"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine_file) + "|" + c.user_file + "|" + c.args[1]);
    machine(c.machine_file);
    user(c.user_file);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

// A kiosk is the machine's to lock on, and its exit code the machine's to
// hold: a candidate's own file could otherwise set a code they know.
TEST_F(ConfigFiles, AKioskAndItsExitCodeAreTheMachinesToSet) {
  const std::string code = "kiosk-exit-code-sha256 = " + std::string(64, 'a') + "\n";
  const std::string upper = "kiosk-exit-code-sha256 = " + std::string(64, 'A') + "\n";
  const std::vector<std::string> kiosk = {"--kiosk", "--export-bank", "json"};
  const std::vector<std::string> plain = {"--export-bank", "json"};
  struct Case {
    std::string machine_file;
    std::string user_file;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"", "", kiosk, 2, "kiosk mode needs 'kiosk-exit-code-sha256' in"},
      {"kiosk = yes\n", "", plain, 2, "kiosk mode needs 'kiosk-exit-code-sha256' in"},
      {code, "", kiosk, 0, ""},
      {upper, "kiosk = yes\n", plain, 0, ""},
      {"", code, kiosk, 2, "may hold a kiosk's exit code"},
      {"kiosk-exit-code-sha256 = 0123\n", "", kiosk, 2, "needs the code's SHA-256 as 64"},
      {code + code, "", kiosk, 2, "'kiosk-exit-code-sha256' is already set on line 1"},
      {"kiosk = maybe\n", "", plain, 2, "'kiosk' needs yes or no, not 'maybe'"},
      {code + "kiosk-next-after = 5\n", "", kiosk, 2, "'kiosk-next-after' needs seconds from 10"},
      {code + "kiosk = yes\nlock = kiosk\n", "kiosk = no\n", plain, 2, "kiosk is locked by"},
      {code + "kiosk = yes\nlock = kiosk\n", "", kiosk, 2, "kiosk is locked by"},
      {code + "kiosk = yes\nlock = kiosk\n", "", plain, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine_file + "|" + c.user_file + "|" + c.args[0]);
    machine(c.machine_file);
    user(c.user_file);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

}  // namespace

namespace {

// Started from the desktop (--errors-in-window), a fault that ends the
// program before its window is shown in a dialog as well as on standard
// error; the exit status is the same.
TEST(ErrorsInWindow, AFaultBeforeTheWindowIsShownInADialog) {
  const fs::path folder = fs::temp_directory_path() / ("quiz-errors-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "machine.conf") << "time-limit = forty\n";
  XSession x;
  QuizProcess quiz({"QUIZ_MACHINE_CONFIG=" + (folder / "machine.conf").string()},
                   QuizProcess::Stdout::Capture, {"--errors-in-window"});
  const Window dialog = x.find_window(kTitle);
  ASSERT_NE(dialog, 0u) << quiz.read_stderr();
  save_screenshot(dialog, QUIZ_ARTIFACTS, "errors-in-window");
  EXPECT_TRUE(quiz.running()) << "the dialog waits for its OK";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its focus is set once shown
  ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(dialog)}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  EXPECT_EQ(quiz.wait(), 2);
  EXPECT_EQ(quiz.read_stderr(), "quiz: " + (folder / "machine.conf").string() +
                                    ":1: 'time-limit' needs whole minutes from 1 to 600, not "
                                    "'forty'\n");
  fs::remove_all(folder);
}

}  // namespace
