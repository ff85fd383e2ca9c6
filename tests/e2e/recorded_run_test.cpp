// The built binary keeping its attempts: a whole exam recorded in each kind
// of store, read back with --export-results and with the stores' own tools;
// the server stopped before the final Confirm; the name typed on the intro.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

#include "command_output.h"
#include "e2e/user_run.h"
#include "questions/bank_file.h"
#include "records/attempt_keeper.h"
#include "records/store.h"
#include "records/store_fixture.h"

namespace {

// The program's standard output for a run without a window (export, init).
std::pair<int, std::string> run_quiz(const std::vector<std::string>& args,
                                     const std::vector<std::string>& env = {}) {
  QuizProcess quiz(env, QuizProcess::Stdout::Capture, args);
  const int status = quiz.wait(30000);
  return {status, quiz.read_stdout() + quiz.read_stderr()};
}

}  // namespace

class RecordedRun : public UserRun, public ::testing::WithParamInterface<FreshStore::Kind> {
 protected:
  void SetUp() override {
    if (!FreshStore::can_make(GetParam())) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(GetParam());
    state_home = ::testing::TempDir() + "/state-" + random_uuid();
    if (GetParam() == FreshStore::Kind::kPostgres) {
      ASSERT_EQ(run_quiz({"--init-store", fresh->target()}).first, 0);
    }
  }
  void TearDown() override { std::filesystem::remove_all(state_home); }

  std::vector<std::string> env() const { return {"XDG_STATE_HOME=" + state_home}; }

  // Start; question 1 right; Next to question 30; its answer; Confirm: 2 of 30.
  void sit_two_right() {
    press("Start Quiz and Your Timer");
    choose(bank[0].answer);
    press("Confirm");
    for (int i = 1; i < 29; ++i) press("Next");
    choose(bank[29].answer);
  }

  std::string csv() {
    const auto [status, out] = run_quiz({"--export-results", fresh->target()}, env());
    EXPECT_EQ(status, 0) << out;
    return out;
  }

  // A query's result through the store's own command-line tool.
  std::string query(const std::string& sql) {
    if (GetParam() == FreshStore::Kind::kSqlite) {
      return command_output("sqlite3 '" + fresh->target() + "' \"" + sql + "\"");
    }
    return command_output("psql -XAt -d '" + fresh->target().substr(7) + "' -c \"" + sql + "\"");
  }

  std::optional<FreshStore> fresh;
  std::string state_home;
};

INSTANTIATE_FOR_BOTH_STORES(RecordedRun);

TEST_P(RecordedRun, AWholeExamIsKeptOnce) {
  start(QuizProcess::Stdout::Capture,
        {"--record", fresh->target(), "--candidate", "Robert'); DROP TABLE attempts;--"}, {},
        env());
  sit_two_right();
  press("Confirm");
  save_screenshot(window, QUIZ_ARTIFACTS, "recorded-result");
  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(quiz->read_stderr(), "");

  const std::string out = csv();
  const std::string header =
      "attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent,bank_sha256,"
      "pass_mark,passed,exam,exam_id,over_attempts\r\n";
  ASSERT_TRUE(out.starts_with(header)) << out;
  const std::string row = out.substr(header.size());
  EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1) << "one attempt: " << out;
  EXPECT_NE(row.find(",Robert'); DROP TABLE attempts;--,"), std::string::npos) << row;
  EXPECT_NE(row.find("Z,confirm,2,30,6.67%," +
                     query("SELECT bank_sha256 FROM attempts").substr(0, 64) + ",,,,,false\r\n"),
            std::string::npos)
      << row;

  EXPECT_EQ(query("SELECT count(*) FROM answers"), "30\n");
  EXPECT_EQ(query("SELECT chosen FROM answers WHERE position = 0"), bank[0].answer + "\n");
  EXPECT_EQ(query("SELECT count(*) FROM answers WHERE chosen IS NULL"), "28\n");
}

TEST_P(RecordedRun, TheNameTypedOnTheIntroIsKept) {
  QuizHooks twin_hooks;
  twin_hooks.ask_candidate_name = true;
  compare_intro = false;  // the entry's cursor shows in whichever window has the focus
  start(QuizProcess::Stdout::Capture, {"--record", fresh->target()}, std::move(twin_hooks), env());
  save_screenshot(window, QUIZ_ARTIFACTS, "recorded-intro-asks-the-name");
  ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "20", "Zoë Brontë"}), 0);
  const auto entry = twin_widget("Entry", "-state", "normal");
  ASSERT_TRUE(entry);
  tk.call(*entry, "insert", 0, "Zoë Brontë");
  press("Start Quiz and Your Timer");
  for (int i = 0; i < 29; ++i) press("Next");
  press("Confirm");
  EXPECT_EQ(close_window(), 0);
  const std::string out = csv();
  EXPECT_NE(out.find(",Zoë Brontë,"), std::string::npos) << out;
}

// A store larger than the memory the export may use (its address space
// limited to 64 MiB; the store is over 100 MB, the answers' CSV about 90 MB):
// both exports stream the rows out as they are read, and every row arrives.
TEST_P(RecordedRun, AnExportOfAStoreLargerThanItsMemoryStreams) {
  constexpr int kAttempts = 20000;
  const std::string n = std::to_string(kAttempts);
  const bool postgres = GetParam() == FreshStore::Kind::kPostgres;
  if (!postgres) {
    ASSERT_EQ(run_quiz({"--init-store", fresh->target()}).first, 0);
  }
  const std::string id =
      postgres ? "md5(i::text)::uuid" : "printf('%08d-0000-4000-8000-000000000000', i)";
  const std::string attempts =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
      ") INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,"
      " bank_sha256, score, questions, percent) SELECT " +
      id +
      ", 'Candidate ' || i, '2026-12-15T09:00:00Z', '2026-12-15T10:00:00Z', 'confirm', 'sha',"
      " 20, 30, '66.67%' FROM n";
  // Every third question wrong: 20 right of 30, as the figures say.
  const std::string answers =
      "WITH RECURSIVE q(p) AS (SELECT 0 UNION ALL SELECT p + 1 FROM q WHERE p < 29)"
      " INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer, is_correct,"
      " shown_position, options_shown) SELECT attempt_id, p, 'Question ' || p || ' with a"
      " prompt long enough to weigh something in the export', CASE WHEN p % 3 = 0 THEN"
      " 'Option b' ELSE 'Option a' END, 'Option a', p % 3 <> 0, p,"
      " '[\"Option a\",\"Option b\",\"Option c\"]' FROM attempts, q";
  if (postgres) {
    // The administrator fills it as a replica would: the check at commit of
    // each of 600,000 rows would take most of a minute.
    fresh->in_store("SET session_replication_role = replica; BEGIN; " + attempts + "; " + answers +
                    "; COMMIT");
  } else {
    std::filesystem::create_directories(state_home);
    std::ofstream(state_home + "/fill.sql") << attempts << ";\n" << answers << ";\n";
    command_output("sqlite3 '" + fresh->target() + "' < '" + state_home + "/fill.sql'");
  }
  ASSERT_EQ(query("SELECT count(*) FROM answers"), std::to_string(kAttempts * 30) + "\n");

  std::filesystem::create_directories(state_home);
  const std::string out = state_home + "/export.csv";
  for (const auto& [what, lines] : {std::pair{"--export-results", kAttempts + 1},
                                    std::pair{"--export-answers", kAttempts * 30 + 1}}) {
    SCOPED_TRACE(what);
    const std::string status =
        command_output("prlimit --as=" + std::to_string(64 << 20) + " " + QUIZ_BINARY + " " + what +
                       " '" + fresh->target() + "' > '" + out + "' 2>&1; echo $?");
    EXPECT_EQ(status, "0\n") << command_output("tail -c 300 '" + out + "'");
    EXPECT_EQ(command_output("wc -l < '" + out + "'"), std::to_string(lines) + "\n");
  }
  std::filesystem::remove(out);
}

// The program killed at random moments around the end of an exam, when it
// writes the attempt: the store holds each attempt whole, or not at all, and
// an attempt the store lacks waits in the desk's journal, to be resumed.
// Each run has its own journal, so that none offers the next run a resume.
TEST_F(UserRun, KilledAsTheExamEndsNoAttemptIsHalfKeptOrLost) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  std::mt19937 random(1215);
  std::uniform_int_distribution<int> delay_us(0, 40000);
  constexpr int kRuns = 6;
  std::set<std::string> journalled;
  int journals_emptied = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string state = fresh.folder().string() + "/state-" + std::to_string(run);
    start(QuizProcess::Stdout::Capture, {"--record", fresh.target(), "--candidate", "Ada"}, {},
          {"XDG_STATE_HOME=" + state});
    press("Start Quiz and Your Timer");
    for (int i = 0; i < 29; ++i) press("Next");
    const auto confirm = twin_widget("Button", "-text", "Confirm");
    ASSERT_TRUE(confirm);
    click_at(screen_point(*confirm));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(quiz->pid(), SIGKILL);
    quiz->wait();
    twin.reset();
    for (const auto& child : tk.children(".")) tk.call("destroy", child);

    const std::string left = command_output(
        "sqlite3 '" + state + "/quiz/spool.sqlite' 'SELECT attempt_id FROM sittings'");
    if (left.empty()) {
      ++journals_emptied;
    } else {
      EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 1) << left;
      journalled.insert(left.substr(0, left.find('\n')));
    }
  }
  const auto store = open_store(fresh.target(), StoreAccess::kRead);
  int kept_only_in_store = 0;
  for (const auto& attempt : store->attempts()) {
    EXPECT_EQ(store->answers(attempt.attempt_id).size(), 30u) << attempt.attempt_id;
    if (!journalled.contains(attempt.attempt_id)) ++kept_only_in_store;
  }
  // A journal is emptied only once its attempt is in the store.
  EXPECT_EQ(kept_only_in_store, journals_emptied);
  EXPECT_EQ(command_output("sqlite3 '" + fresh.target() + "' 'PRAGMA integrity_check'"), "ok\n");
}

// The certificate written at the end carries the attempt's id, as the record does.
TEST_F(UserRun, TheCertificateCarriesTheRecordsAttemptId) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  const std::string certificates = fresh.folder().string() + "/certificates";
  std::filesystem::create_directories(certificates);
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + fresh.folder().string() + "/state"};
  QuizHooks twin_hooks;
  twin_hooks.intro = run_intro(
      "This exam has 30 questions.\nThere is no time limit.\n"
      "A certificate is written when you finish.\nCandidate: Ada Lovelace\n");
  start(QuizProcess::Stdout::Capture,
        {"--record", fresh.target(), "--certificate", certificates, "--candidate", "Ada Lovelace"},
        std::move(twin_hooks), env);
  press("Start the exam");
  choose(bank[0].answer);
  press("Confirm");
  for (int i = 1; i < 29; ++i) press("Next");
  press("Confirm");
  EXPECT_EQ(close_window(), 0);

  std::vector<std::filesystem::path> pdfs;
  for (const auto& entry : std::filesystem::directory_iterator(certificates)) {
    pdfs.push_back(entry.path());
  }
  ASSERT_EQ(pdfs.size(), 1u) << "one certificate per attempt";
  EXPECT_TRUE(pdfs[0].filename().string().ends_with("-Ada-Lovelace.pdf")) << pdfs[0];
  const std::string text = command_output("pdftotext '" + pdfs[0].string() + "' -");
  const auto kept = open_store(fresh.target(), StoreAccess::kRead)->attempts();
  ASSERT_EQ(kept.size(), 1u);
  for (const std::string& expected :
       {std::string("Provider Competency Examination Completion Certificate"),
        std::string("Ada Lovelace"), std::string("1 out of 30"), std::string("3.33%"),
        kept[0].attempt_id}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
}

// A server that takes the connection and never answers: the save waits on
// it off the event loop, so the result screen comes at once, saying it is
// saving, and says where the result went once the wait is over.
TEST_F(UserRun, AServerThatNeverAnswersNeverFreezesTheWindow) {
  const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(silent, 16), 0);  // connections complete in the backlog; none is accepted
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string target = "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) +
                             " dbname=exams connect_timeout=3";
  const std::string state_home = ::testing::TempDir() + "/state-" + random_uuid();

  const std::string folder = ::testing::TempDir() + "/silent-" + random_uuid();
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/one.gift") << "Which is right? {=this ~that}\n";
  bank = read_bank_file(folder + "/one.gift", BankFormat::gift);
  QuizHooks twin_hooks;
  twin_hooks.finished = [](const QuizApp&) -> std::optional<std::string> {
    return "Saving your result\u2026";
  };
  twin_hooks.intro = run_intro(
      "This exam has 1 question.\nThere is no time limit.\nNo certificate is written.\n"
      "Candidate: Ada\n");
  start(QuizProcess::Stdout::Capture,
        {"--record", target, "--candidate", "Ada", "--bank", folder + "/one.gift"},
        std::move(twin_hooks), {"XDG_STATE_HOME=" + state_home});
  press("Start the exam");
  const auto confirmed = std::chrono::steady_clock::now();
  press("Confirm");  // the result screen, saving, well before the server's timeout
  EXPECT_LT(std::chrono::steady_clock::now() - confirmed, std::chrono::seconds(3));
  save_screenshot(window, QUIZ_ARTIFACTS, "recorded-result-saving");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  twin->show_result_note(std::string(AttemptKeeper::kSpooledLine));
  expect_same_screen("once the save gave up on the server");
  EXPECT_EQ(close_window(), 0);
  const std::string err = quiz->read_stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "the start's warning only: " << err;

  // The next start, with the attempt in the spool and a server slower still
  // to give up: the window opens within seconds, not after the connection's,
  // the ping's and the spool's timeouts (18 s); the attempt stays spooled.
  const std::string slower = target.substr(0, target.rfind('=') + 1) + "6";
  const auto starting = std::chrono::steady_clock::now();
  QuizProcess next({"XDG_STATE_HOME=" + state_home}, QuizProcess::Stdout::Capture,
                   {"--record", slower, "--candidate", "Ada", "--bank", folder + "/one.gift"});
  const Window next_window = x.find_window(kTitle, 30000);
  ASSERT_NE(next_window, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - starting, std::chrono::seconds(10));
  x.request_close(next_window);
  EXPECT_EQ(next.wait(40000), 0);  // once the check in hand has given up
  EXPECT_EQ(command_output("sqlite3 '" + state_home +
                           "/quiz/spool.sqlite' 'SELECT count(*) FROM pending'"),
            "1\n");
  close(silent);
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(state_home);
}

// A name no record could keep, typed on the intro (a lone surrogate, as a
// key press can give one): Start does not go on, and the line beside the
// entry (in #B00000) says why.
TEST_F(UserRun, ANameThatCannotBeKeptIsRefusedOnTheIntro) {
  const std::string folder = ::testing::TempDir() + "/typed-" + random_uuid();
  std::filesystem::create_directories(folder);
  QuizHooks twin_hooks;
  twin_hooks.ask_candidate_name = true;
  twin_hooks.intro = run_intro(
      "This exam has 30 questions.\nThere is no time limit.\n"
      "A certificate is written when you finish.\n");
  compare_intro = false;  // the entry's cursor shows in whichever window has the focus
  start(QuizProcess::Stdout::Capture, {"--certificate", folder}, std::move(twin_hooks));
  const std::string shot = folder + "/intro.png";
  const auto shows_the_reason = [&] {
    save_screenshot(window, folder.c_str(), "intro");
    return command_output("convert '" + shot + "' -format %c histogram:info:- | grep -ci b00000") !=
           "0\n";
  };
  // The lone surrogate gets a key of its own first (keycode 248 has none):
  // xdotool would otherwise lend it one for the instant of the press and
  // take it back, and a window that reads the keyboard map after that sees
  // no character at all.
  ASSERT_EQ(run_command({"xmodmap", "-e", "keycode 248 = UD800"}), 0);
  ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "20", "Ada"}), 0);
  ASSERT_EQ(xdotool({"key", "UD800"}), 0);
  EXPECT_FALSE(shows_the_reason());
  const auto start_button = twin_widget("Button", "-text", "Start the exam");
  ASSERT_TRUE(start_button);
  click_at(screen_point(*start_button));
  bool shown = false;  // within seconds, however loaded the machine
  for (int i = 0; i < 20 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    shown = shows_the_reason();
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(close_window(), 0);
  std::filesystem::remove_all(folder);
}
