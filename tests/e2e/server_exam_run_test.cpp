// An exam published on a real PostgreSQL server and sat from a desk whose
// role may only call the exam server's functions, by the keyboard alone:
// the access code, the server stopped mid-exam and started again (every
// choice arrives, once, and the submit made meanwhile), and the result the
// server works out, shown and kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "attempt/uuid.h"
#include "command_output.h"
#include "e2e/process.h"
#include "records/store_fixture.h"
// Last: Xlib's macros (None, Status) would break the test framework's names.
#include "e2e/keyboard_window.h"
#include "e2e/x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kExam = "Fire safety 2027";
constexpr int kRoomRefreshMs = 5000;  // the room's window asks the server this often

class ServerExamRun : public ::testing::Test, protected KeyboardWindow {
 protected:
  void SetUp() override {
    if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(FreshStore::Kind::kPostgres);
    fs::create_directories(folder);
    std::ofstream(folder / "fire.exam") << "title = " << kExam
                                        << "\ntime-limit = 20\npass-mark = 50\n"
                                           "access-code = ember-42\nbank = fire.gift\n"
                                           "tickets = no\nshow-answers = score-only\n";
    std::ofstream bank(folder / "fire.gift");
    for (int q = 1; q <= 4; ++q) bank << "Question " << q << "? {=right ~wrong one ~wrong two}\n\n";
    bank.close();
    ASSERT_EQ(run({"--init-store", fresh->target()}).status, 0);
    const Outcome published =
        run({"--publish", fresh->target(), "--exam", (folder / "fire.exam").string()});
    ASSERT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(published.out.rfind("published " + kExam + " (4 questions), exam id ", 0), 0u)
        << published.out;
    // The grants the README gives the desks' role.
    FreshStore::admin("CREATE ROLE " + role + " LOGIN PASSWORD 'desk-password'");
    const std::string database = fresh->target().substr(7);
    for (const std::string& grant : {
             "GRANT CONNECT ON DATABASE " + database + " TO " + role,
             "GRANT USAGE ON SCHEMA public TO " + role,
             "GRANT SELECT ON quiz_schema TO " + role,
             "GRANT EXECUTE ON FUNCTION quiz_exam(text), quiz_begin_sitting(text, text, text,"
             " text), quiz_record_choice(uuid, integer, integer, bigint), quiz_sitting(uuid),"
             " quiz_submit(uuid, boolean), quiz_heartbeat(uuid) TO " +
                 role,
         }) {
      fresh->in_store(grant);
    }
    std::ofstream(folder / "pgpass") << "*:*:*:" << role << ":desk-password\n";
    fs::permissions(folder / "pgpass", fs::perms::owner_read | fs::perms::owner_write);
    // The invigilator's role, with the README's grants.
    FreshStore::admin("CREATE ROLE " + invigilator + " LOGIN PASSWORD 'room-password'");
    for (const std::string& grant :
         {"GRANT CONNECT ON DATABASE " + database + " TO " + invigilator,
          "GRANT USAGE ON SCHEMA public TO " + invigilator,
          "GRANT SELECT ON quiz_schema TO " + invigilator,
          "GRANT EXECUTE ON FUNCTION quiz_room(), quiz_grant_time(text, text, integer, text),"
          " quiz_grant_sitting(uuid, integer, text),"
          " quiz_release(uuid, text), quiz_end_sitting(uuid, text), quiz_room_lockouts(),"
          " quiz_lift_lockout(text, text) TO " +
              invigilator}) {
      fresh->in_store(grant);
    }
    std::ofstream(folder / "room-pgpass") << "*:*:*:" << invigilator << ":room-password\n";
    fs::permissions(folder / "room-pgpass", fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    if (quiz && quiz->running()) {
      ::kill(quiz->pid(), SIGKILL);
      quiz->wait();
    }
    if (fresh) {
      start_server();  // should the test have stopped there
      for (const std::string& made : {role, invigilator}) {
        FreshStore::admin("DROP OWNED BY " + made, fresh->target().substr(7));
      }
      fresh.reset();
      for (const std::string& made : {role, invigilator}) {
        FreshStore::admin("DROP ROLE IF EXISTS " + made);
      }
    }
    fs::remove_all(folder);
  }

  // The program as the server's administrator runs it.
  static Outcome run(const std::vector<std::string>& args) { return run_without_display(args); }

  // state: the desk's own account's files.
  std::vector<std::string> desk_env(const std::string& state = "state") const {
    return {"PGUSER=" + role, "PGPASSFILE=" + (folder / "pgpass").string(), "PGPASSWORD",
            "XDG_STATE_HOME=" + (folder / state).string()};
  }

  void launch(const std::string& exam = kExam, const std::vector<std::string>& more = {},
              const std::string& state = "state") {
    std::vector<std::string> args = {"--record",    fresh->target(), "--exam-name", exam,
                                     "--candidate", "Ada",           "--screens",   "standard"};
    args.insert(args.end(), more.begin(), more.end());
    quiz = std::make_unique<QuizProcess>(desk_env(state), QuizProcess::Stdout::Capture, args);
    window = x.find_window(exam);
    ASSERT_NE(window, 0u) << quiz->read_stderr();
    settle();
  }

  // Typed into the field that has the focus.
  void type(const std::string& text) {
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
    ASSERT_EQ(xdotool({"type", "--window", std::to_string(window), "--delay", "20", text}), 0);
  }

  std::string query(const std::string& sql) {
    std::string text =
        command_output("psql -XAt -d '" + fresh->target().substr(7) + "' -c \"" + sql + "\"");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Until the query gives the value (the desk sends in the background).
  void wait_for(const std::string& sql, const std::string& value, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (query(sql) != value && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(query(sql), value) << sql;
  }

  // An exam of the bank file kept with --record, sat by keyboard (right,
  // wrong, right, wrong) while the server is stopped: its result is spooled.
  void sit_bank_exam_with_the_server_away(const std::vector<std::string>& state) {
    stop_server();
    quiz = std::make_unique<QuizProcess>(
        state, QuizProcess::Stdout::Capture,
        std::vector<std::string>{"--bank", (folder / "fire.gift").string(), "--record",
                                 fresh->target(), "--candidate", "Ada", "--screens", "standard"});
    window = x.find_window("Multiple Choice Quiz");
    ASSERT_NE(window, 0u) << quiz->read_stderr();
    settle();
    start();
    for (int q = 0; q < 4; ++q) confirm(q % 2);
  }

  static void stop_server() {
    command_output("pg_ctlcluster \"$PGVERSION\" regress stop -m fast 2>&1");
  }
  static void start_server() { command_output("pg_ctlcluster \"$PGVERSION\" regress start 2>&1"); }

  std::optional<FreshStore> fresh;
  std::string role = "desk_" + random_uuid().substr(0, 8);
  std::string invigilator = "room_" + random_uuid().substr(0, 8);
  fs::path folder = fs::temp_directory_path() / ("quiz-server-exam-" + random_uuid());
  std::unique_ptr<QuizProcess> quiz;
};

// Publishing the exam again changes its access code only as asked, and
// says what it did; a code both given and removed is refused in one line.
TEST_F(ServerExamRun, RepublishingSaysWhatBecameOfTheAccessCode) {
  std::ofstream(folder / "copy.exam") << "title = " << kExam
                                      << "\ntime-limit = 20\npass-mark = 50\nbank = fire.gift\n"
                                         "tickets = no\nshow-answers = score-only\n";
  // A name proves nothing: an exam sat by names may not show its answers.
  std::ofstream(folder / "names.exam") << "title = Names\ntickets = no\nbank = fire.gift\n";
  const std::string names = (folder / "names.exam").string();
  const std::string with_code = (folder / "fire.exam").string();
  const std::string without = (folder / "copy.exam").string();
  const auto code_hash = [&] {
    return fresh->in_store("SELECT coalesce(access_code_sha256, 'none') FROM published_exams");
  };
  const std::string first_hash = code_hash();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;  // the start of the line printed
    bool same_code;
  } cases[] = {
      {{"--exam", without}, 0, "published already, its access code left as it was: " + kExam, true},
      {{"--exam", with_code, "--clear-access-code"},
       2,
       "quiz: " + with_code +
           ": option '--clear-access-code' removes the exam's access code, and "
           "the file gives one\n",
       true},
      {{"--exam", with_code}, 0, "published already, its access code set anew: " + kExam, false},
      {{"--exam", names},
       2,
       "quiz: " + names +
           ": an exam sat by typed names ('tickets = no') shows the score alone: it needs "
           "'show-answers = score-only'\n",
       true},
      {{"--exam", without, "--clear-access-code"},
       0,
       "published already, its access code removed: " + kExam,
       false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--publish", fresh->target()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string before = code_hash();
    const Outcome published = run(args);
    EXPECT_EQ(published.status, c.status) << c.said << published.err;
    EXPECT_EQ((c.status == 0 ? published.out : published.err).rfind(c.said, 0), 0u)
        << published.out << published.err;
    EXPECT_EQ(code_hash() == before, c.same_code) << c.said;
  }
  EXPECT_NE(first_hash, "none");
  EXPECT_EQ(code_hash(), "none");
  EXPECT_EQ(run({"--clear-access-code", "--exam", without}).err,
            "quiz: option '--clear-access-code' needs '--publish' (see quiz --help)\n");
}

TEST_F(ServerExamRun, SatFromADeskRoleWithTheServerStoppedMidExam) {
  // The desk's role reads no key and keeps no result of its own making.
  const std::string as_desk = "env -u PGPASSWORD PGUSER=" + role +
                              " PGPASSFILE=" + (folder / "pgpass").string() + " psql -XAt -d " +
                              fresh->target().substr(7) + " -c ";
  for (const char* sql : {"SELECT questions FROM published_exams",
                          "INSERT INTO attempts (attempt_id) VALUES (gen_random_uuid())"}) {
    EXPECT_NE(command_output(as_desk + "'" + sql + "' 2>&1").find("permission denied"),
              std::string::npos)
        << sql << ": " << command_output(as_desk + "'" + sql + "' 2>&1");
  }

  // An exam the server does not have: one line and status 1, before any window.
  const Outcome unknown =
      run_without_display({"--record", fresh->target(), "--exam-name", "Fire drill"}, desk_env());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "quiz: No exam named \"Fire drill\" is published on the server.\n");

  launch();
  // A wrong code begins nothing; the right one does.
  type("ember-41");
  act(tabs(1));
  std::this_thread::sleep_for(3s);  // the server answers a wrong code after a second
  settle();
  EXPECT_EQ(query("SELECT count(*) FROM sittings"), "0");
  act({"shift+Tab", "ctrl+a", "ctrl+k"});
  type("ember-42");
  act(tabs(1));
  EXPECT_EQ(query("SELECT candidate || ' ' || (deadline - started_at)::text FROM sittings"),
            "Ada 00:20:00");
  // The countdown follows the server's deadline.
  const std::string title = x.title(window);
  EXPECT_TRUE(title == kExam + " \u2014 20:00 left" || title.starts_with(kExam + " \u2014 19:5"))
      << title;

  confirm(0);  // right
  confirm(1);  // wrong
  wait_for(
      "SELECT string_agg(position || ':' || chosen, ',' ORDER BY position)"
      " FROM sitting_choices",
      "0:0,1:1", 10s);

  stop_server();
  confirm(0);  // right, kept on the desk
  confirm(2);  // wrong, and the submit, kept too
  const fs::path journals = folder / "state" / "quiz" / "server-sittings";
  ASSERT_EQ(std::distance(fs::directory_iterator(journals), fs::directory_iterator()), 1);

  start_server();
  wait_for("SELECT count(*) FROM attempts", "1", 60s);
  EXPECT_EQ(query("SELECT candidate || ' ' || score || '/' || questions || ' ' || percent || ' ' ||"
                  " passed || ' ' || ended_by FROM attempts"),
            "Ada 2/4 50.0% true confirm");
  EXPECT_EQ(query("SELECT string_agg(coalesce(chosen, '-'), ',' ORDER BY position) FROM answers"),
            "right,wrong one,right,wrong two");
  EXPECT_EQ(query("SELECT string_agg(position || ':' || chosen, ',' ORDER BY position)"
                  " FROM sitting_choices"),
            "0:0,1:1,2:0,3:2");
  EXPECT_EQ(query("SELECT a.exam_id = p.exam_id FROM attempts a, published_exams p"), "t");
  // The journal goes once the server has the submit.
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (fs::directory_iterator(journals) != fs::directory_iterator() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(journals), fs::directory_iterator()), 0);
  settle();
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
  // Each build of the result screen lists the prompts, as ever: two builds.
  const std::string listing = quiz->read_stdout();
  std::size_t listed = 0;
  for (auto at = listing.find("\nQ"); at != std::string::npos; at = listing.find("\nQ", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 8u) << listing;
}

// A desk killed mid-exam: started again, it offers the sitting to its
// candidate, takes it up from what the server holds, and the server keeps
// one attempt with every answer.
TEST_F(ServerExamRun, KilledMidExamTheSittingResumesFromTheServer) {
  launch();
  type("ember-42");
  act(tabs(1));
  confirm(0);
  confirm(1);
  wait_for("SELECT count(*) FROM sitting_choices", "2", 10s);
  ::kill(quiz->pid(), SIGKILL);
  quiz->wait();

  launch();
  resume();  // Resume has the focus; question 3 comes back
  confirm(0);
  confirm(0);
  wait_for("SELECT count(*) FROM attempts", "1", 20s);
  EXPECT_EQ(query("SELECT score || '/' || questions || ' ' || percent FROM attempts"), "3/4 75.0%");
  EXPECT_EQ(query("SELECT string_agg(coalesce(chosen, '-'), ',' ORDER BY position) FROM answers"),
            "right,wrong one,right,right");
  EXPECT_EQ(query("SELECT count(*) FROM sittings"), "1");
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
}

// A kiosk desk sits the server's exam candidate after candidate: the result
// the server works out, then the intro again by itself, a second sitting of
// its own, and only the invigilator's code ends it.
TEST_F(ServerExamRun, AKioskDeskSeatsTheNextCandidateAfterTheServersResult) {
  const std::string code = "chalk and cheese";
  std::ofstream(folder / "machine.conf")
      << "kiosk-exit-code-sha256 = "
      << command_output("printf '%s' '" + code + "' | sha256sum").substr(0, 64) << "\n";
  std::vector<std::string> env = desk_env();
  env.push_back("QUIZ_MACHINE_CONFIG=" + (folder / "machine.conf").string());
  quiz = std::make_unique<QuizProcess>(
      env, QuizProcess::Stdout::Capture,
      std::vector<std::string>{"--record", fresh->target(), "--exam-name", kExam, "--candidate",
                               "Ada", "--screens", "standard", "--kiosk", "--kiosk-next-after",
                               "10"});
  window = x.find_window(kExam);
  ASSERT_NE(window, 0u) << quiz->read_stderr();
  for (const int sitting : {1, 2}) {
    SCOPED_TRACE("sitting " + std::to_string(sitting));
    settle();
    type("ember-42");
    start();
    for (int q = 0; q < 4; ++q) confirm(q < sitting ? 0 : 1);
    wait_for("SELECT string_agg(score::text, ',' ORDER BY finished_at) FROM attempts",
             sitting == 1 ? "1" : "1,2", 20s);
    // The result stays kiosk-next-after seconds, then the intro asks the
    // access code again: it is typed into an empty field.
    std::this_thread::sleep_for(11s);
  }
  EXPECT_EQ(query("SELECT count(DISTINCT attempt_id) FROM sittings"), "2");
  x.request_close(window);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(quiz->running()) << "a kiosk closed by the close request";
  act({"ctrl+shift+q"});
  type(code);
  // Through the keyboard, not to the window: it is gone before the key's release.
  EXPECT_EQ(xdotool({"key", "Return"}), 0);
  EXPECT_EQ(quiz->wait(), 0) << quiz->read_stderr();
}

// With the server out of reach at the start, the window opens with the
// exam's name and a line that says the exam cannot begin; Start asks again,
// and begins once the server is back.
TEST_F(ServerExamRun, WithTheServerAwayTheExamCannotBeginUntilItIsBack) {
  stop_server();
  launch();
  type("ember-42");
  act(tabs(1));  // refused at once (the connection is refused): the line says why
  std::this_thread::sleep_for(1s);
  settle();
  EXPECT_EQ(x.title(window), kExam);
  start_server();
  act({"space"});  // Start still has the focus
  wait_for("SELECT count(*) FROM sittings", "1", 10s);
  x.request_close(window);
  answer_dialog(x, "Leave the exam?", {"Tab", "space"});
  EXPECT_EQ(quiz->wait(), 0);
}

// The countdown keeps to the server's clock: moved on five minutes there,
// the time left on the desk follows at the next choice.
TEST_F(ServerExamRun, TheCountdownFollowsTheServersClock) {
  launch();
  type("ember-42");
  act(tabs(1));
  fresh->in_store(
      "CREATE OR REPLACE FUNCTION quiz_now() RETURNS timestamptz LANGUAGE sql VOLATILE"
      " AS $$ SELECT clock_timestamp() + interval '5 minutes' $$");
  confirm(0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string title = x.title(window);
  while (title.find("\u2014 14:") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
    title = x.title(window);
  }
  EXPECT_NE(title.find("\u2014 14:5"), std::string::npos) << title;
  x.request_close(window);
  answer_dialog(x, "Leave the exam?", {"Tab", "space"});
  EXPECT_EQ(quiz->wait(), 0);
}

// An attempt spooled while the server was away reaches it by
// --send-spooled, as the package's timer runs it, without waiting for the
// desk's next exam; sent once.
TEST_F(ServerExamRun, SendSpooledSendsWhatWaitsWithoutTheNextExam) {
  const std::vector<std::string> state = {"XDG_STATE_HOME=" + (folder / "state").string()};
  ASSERT_NO_FATAL_FAILURE(sit_bank_exam_with_the_server_away(state));
  x.request_close(window);
  ASSERT_EQ(quiz->wait(), 0);
  start_server();

  EXPECT_EQ(run_without_display({"--send-spooled"}, state).status, 2);
  const Outcome sent = run_without_display({"--send-spooled", "--record", fresh->target()}, state);
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "sent 1\n");
  EXPECT_EQ(query("SELECT candidate || ' ' || score || '/' || questions FROM attempts"), "Ada 2/4");
  EXPECT_EQ(run_without_display({"--send-spooled", "--record", fresh->target()}, state).out,
            "sent 0\n");
}

// A result spooled because the server was away is sent while the window is
// still open, once the server is back (tries spread out by backoff), and
// the result screen's line says so: without --send-spooled, without the
// desk's next exam.
TEST_F(ServerExamRun, ASpooledResultIsSentInTheBackgroundWhileTheWindowIsOpen) {
  const std::vector<std::string> state = {"XDG_STATE_HOME=" + (folder / "state").string()};
  ASSERT_NO_FATAL_FAILURE(sit_bank_exam_with_the_server_away(state));
  std::this_thread::sleep_for(2s);  // a try or two while the server is away
  const std::string spooled_screen = settle();
  start_server();
  wait_for("SELECT candidate || ' ' || score || '/' || questions FROM attempts", "Ada 2/4", 90s);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (settle() == spooled_screen && std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_NE(settle(), spooled_screen) << "the line under the result changes";
  EXPECT_TRUE(quiz->running());
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
  EXPECT_EQ(run_without_display({"--send-spooled", "--record", fresh->target()}, state).out,
            "sent 0\n");
}

// A sitting submitted while the server was away, its desk closed before the
// server came back: --send-spooled (the package's timer) sends the journal,
// once, without the desk's next exam.
TEST_F(ServerExamRun, SendSpooledSendsAnExamServersJournal) {
  launch();
  type("ember-42");
  act(tabs(1));
  stop_server();
  for (int q = 0; q < 4; ++q) confirm(0);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
  start_server();
  const Outcome sent =
      run_without_display({"--send-spooled", "--record", fresh->target()}, desk_env());
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "sent 1\n");
  EXPECT_EQ(query("SELECT score || '/' || questions FROM attempts"), "4/4");
  EXPECT_EQ(run_without_display({"--send-spooled", "--record", fresh->target()}, desk_env()).out,
            "sent 0\n");
}

// A sitting kept before names were checked (its candidate and desk hold a
// terminal's commands and a direction override) is listed as text to read.
TEST_F(ServerExamRun, TheRoomsListingEscapesWhatANameCouldDoToATerminal) {
  fresh->in_store("SELECT quiz_begin_sitting('" + kExam + "', 'Ada', 'ember-42', 'desk-1')");
  fresh->in_store(
      "UPDATE sittings SET candidate = E'Ada\\x1b]52;c;b3duZWQ=\\x07\\x1b[2J',"
      " desk = E'desk\\u202e1-\\nrow'");
  const Outcome listed = run_without_display(
      {"--room", fresh->target(), "--once"},
      {"PGUSER=" + invigilator, "PGPASSFILE=" + (folder / "room-pgpass").string(), "PGPASSWORD"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(",Ada\\x1b]52;c;b3duZWQ=\\x07\\x1b[2J,desk\\u202e1-\\x0arow,"),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
}

// Wrong access codes from many desks lock the exam's begins: the room's
// window says so, and the invigilator lets them in again from the command
// line.
// Sat by keyboard with a personal ticket: typed at a desk, it sits its
// candidate; after a release, the same ticket at a second desk takes the
// sitting up with its answers; once submitted, the ticket is refused.
TEST_F(ServerExamRun, ATicketTypedAtADeskSitsItsCandidateAndIsThenUsedUp) {
  const std::string exam = "Ticket drill 2027";
  std::ofstream(folder / "ticket.exam") << "title = " << exam
                                        << "\ntime-limit = 20\nattempts = 1\n"
                                           "access-code = ember-42\nbank = fire.gift\n";
  ASSERT_EQ(run({"--publish", fresh->target(), "--exam", (folder / "ticket.exam").string()}).status,
            0);
  std::ofstream(folder / "roster.csv") << "candidate,candidate_id\r\nAda Lovelace,A1\r\n";
  const Outcome issued = run({"--tickets", fresh->target(), "--exam-name", exam, "--candidates",
                              (folder / "roster.csv").string()});
  ASSERT_EQ(issued.status, 0) << issued.err;
  const std::size_t row = issued.out.find("Ada Lovelace,A1,");
  ASSERT_NE(row, std::string::npos) << issued.out;
  const std::string ticket = issued.out.substr(row + 16, 12);
  // The ticket, the access code, Start: as a candidate types them.
  const auto begin_with_ticket = [&] {
    type(ticket);
    act({"Tab"});
    type("ember-42");
    act(tabs(1));
  };

  launch(exam, {"--desk", "desk-1"}, "state-1");
  begin_with_ticket();
  EXPECT_EQ(query("SELECT candidate || ' ' || desk FROM sittings"), "Ada Lovelace desk-1");
  save_screenshot(window, QUIZ_ARTIFACTS, "ticket-question-1");
  confirm(0);
  confirm(1);
  wait_for("SELECT count(*) FROM sitting_choices", "2", 10s);
  ::kill(quiz->pid(), SIGKILL);
  quiz->wait();
  const std::string attempt = query("SELECT attempt_id FROM sittings");
  ASSERT_EQ(run({"--release", fresh->target(), "--attempt", attempt}).status, 0);

  launch(exam, {"--desk", "desk-2"}, "state-2");
  begin_with_ticket();  // question 3 comes back, with the time it had
  EXPECT_EQ(query("SELECT desk FROM sittings"), "desk-2");
  confirm(0);
  confirm(0);
  wait_for("SELECT count(*) FROM attempts", "1", 20s);
  EXPECT_EQ(query("SELECT candidate || ' ' || score || '/' || questions FROM attempts"),
            "Ada Lovelace 3/4");
  save_screenshot(window, QUIZ_ARTIFACTS, "ticket-result");
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);

  launch(exam, {"--desk", "desk-3"}, "state-3");
  type(ticket);
  act({"Tab"});
  type("ember-42");
  act(tabs(1));  // refused: the line says the ticket is used
  save_screenshot(window, QUIZ_ARTIFACTS, "ticket-used");
  EXPECT_EQ(query("SELECT count(*) FROM sittings"), "1");
  const Outcome states = run({"--ticket-states", fresh->target(), "--exam-name", exam});
  EXPECT_EQ(states.out, "candidate,candidate_id,state,finished\r\nAda Lovelace,A1,used,1\r\n");
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
}

TEST_F(ServerExamRun, TheInvigilatorSeesAndLiftsALockoutOfWrongCodes) {
  for (int guess = 0; guess <= 50; ++guess) {
    fresh->in_store("SELECT quiz_begin_sitting('" + kExam + "', 'Eve', 'guess', 'lab-" +
                    std::to_string(guess) + "')");
  }
  const std::vector<std::string> room_env = {
      "PGUSER=" + invigilator, "PGPASSFILE=" + (folder / "room-pgpass").string(), "PGPASSWORD"};
  {
    QuizProcess room(room_env, QuizProcess::Stdout::Capture,
                     std::vector<std::string>{"--room", fresh->target()});
    const Window shown = x.find_window("Exam room");
    ASSERT_NE(shown, 0u) << room.read_stderr();
    std::this_thread::sleep_for(2s);  // the first answer from the server
    save_screenshot(shown, QUIZ_ARTIFACTS, "room-lockout");
    x.request_close(shown);
    EXPECT_EQ(room.wait(), 0) << room.read_stderr();
  }
  const auto lift = [&] {
    return run_without_display(
        {"--lift-lockout", fresh->target(), "--exam-name", kExam, "--reason", "drill"}, room_env);
  };
  const Outcome lifted = lift();
  EXPECT_EQ(lifted.status, 0) << lifted.err;
  EXPECT_EQ(lifted.out, "lifted: sittings of " + kExam + " may begin again\n");
  EXPECT_EQ(lift().out, "nothing to lift: sittings of " + kExam + " may begin\n");
  const Outcome as_desk =
      run_without_display({"--lift-lockout", fresh->target(), "--exam-name", kExam}, desk_env());
  EXPECT_EQ(as_desk.status, 1);
  EXPECT_NE(as_desk.err.find("permission denied for function quiz_lift_lockout"), std::string::npos)
      << as_desk.err;
}

// The room's window by keyboard: the row chosen is the sitting acted on,
// though a refresh replaces the table while the question is open; extra
// time asks first and needs no reason typed; each answer stays in view.
TEST_F(ServerExamRun, TheRoomsWindowActsOnTheRowChosen) {
  for (int n = 0; n < 8; ++n) {
    const std::string who = "Candidate 0" + std::to_string(n);
    fresh->in_store("SELECT quiz_begin_sitting('" + kExam + "', '" + who + "', 'ember-42', 'desk-" +
                    std::to_string(n) + "')");
  }
  const std::string chosen_id =
      query("SELECT attempt_id FROM sittings WHERE candidate = 'Candidate 02'");
  // A room as the README pictures it: one sitting released, one desk silent.
  fresh->in_store("SELECT quiz_release(attempt_id, NULL) FROM sittings"
                  " WHERE candidate = 'Candidate 05'");
  fresh->in_store("UPDATE sittings SET last_heard = now() - interval '2 minutes'"
                  " WHERE candidate = 'Candidate 06'");
  const std::vector<std::string> room_env = {
      "PGUSER=" + invigilator, "PGPASSFILE=" + (folder / "room-pgpass").string(), "PGPASSWORD"};
  QuizProcess room(room_env, QuizProcess::Stdout::Capture,
                   std::vector<std::string>{"--room", fresh->target()});
  window = x.find_window("Exam room");
  ASSERT_NE(window, 0u) << room.read_stderr();
  const std::string empty = x.pixels(window);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (x.pixels(window) == empty && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);  // until the server's rows are shown
  }
  settle();
  // Typed as a person types them (to the window with the focus): keys sent
  // to a window that closes halfway leave the keyboard unfit for later tests.
  const auto keys = [&](const std::vector<std::string>& typed) {
    std::vector<std::string> args = {"key", "--delay", "40"};
    args.insert(args.end(), typed.begin(), typed.end());
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
    ASSERT_EQ(xdotool(args), 0);
  };
  // The third row (Down from the first twice), then End sitting; a refresh
  // lands while its question is open; then Yes.
  keys({"Tab", "Down", "Down", "alt+e"});
  ASSERT_NE(x.find_window("End the sitting?"), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(kRoomRefreshMs + 1500));
  answer_dialog(x, "End the sitting?", {"alt+y"});
  wait_for("SELECT candidate || ' ' || attempt_id FROM attempts WHERE ended_by = 'invigilator'",
           "Candidate 02 " + chosen_id, 20s);
  EXPECT_EQ(query("SELECT count(*) FROM attempts"), "1");

  // The next row: extra time, asked first, with no reason typed.
  keys({"Down", "alt+g"});
  answer_dialog(x, "Grant extra time?", {"alt+y"});
  wait_for("SELECT candidate || ' ' || minutes FROM room_actions WHERE action = 'grant'",
           "Candidate 03 10", 20s);
  EXPECT_EQ(query("SELECT count(*) FROM sittings WHERE deadline > started_at + interval '25 min'"),
            "1");
  std::this_thread::sleep_for(std::chrono::milliseconds(kRoomRefreshMs + 1500));
  settle();
  save_screenshot(window, QUIZ_ARTIFACTS, "room-granted");
  x.request_close(window);
  EXPECT_EQ(room.wait(), 0) << room.read_stderr();
  EXPECT_EQ(room.read_stderr(), "");
}

// The room: desk A dies at question 12 and goes silent in the room; the
// invigilator releases its sitting; the candidate takes it up at desk B with
// the 12 answers and the time the server counts; extra time granted then
// moves desk B's countdown; the attempt is kept once, finished at desk B.
TEST_F(ServerExamRun, ADeadDeskCostsNothing) {
  const std::string exam = "Room exam";
  std::ofstream(folder / "room.exam") << "title = " << exam
                                      << "\ntime-limit = 20\naccess-code = ember-42\n"
                                         "bank = room.gift\ntickets = no\n"
                                         "show-answers = score-only\n";
  std::ofstream bank(folder / "room.gift");
  for (int q = 1; q <= 13; ++q) bank << "Question " << q << "? {=right ~wrong one ~wrong two}\n\n";
  bank.close();
  ASSERT_EQ(run({"--publish", fresh->target(), "--exam", (folder / "room.exam").string()}).status,
            0);
  const std::vector<std::string> room_env = {
      "PGUSER=" + invigilator, "PGPASSFILE=" + (folder / "room-pgpass").string(), "PGPASSWORD"};
  const auto room = [&] {
    const Outcome listed = run_without_display({"--room", fresh->target(), "--once"}, room_env);
    EXPECT_EQ(listed.status, 0) << listed.err;
    return listed.out;
  };

  launch(exam, {"--desk", "desk-a"});
  type("ember-42");
  act(tabs(1));
  for (int q = 0; q < 12; ++q) confirm(q % 2);
  wait_for("SELECT count(*) FROM sitting_choices", "12", 20s);
  ::kill(quiz->pid(), SIGKILL);
  quiz->wait();
  const std::string attempt = query("SELECT attempt_id FROM sittings");

  // Silent: the server's clock a minute on.
  fresh->in_store(
      "CREATE OR REPLACE FUNCTION quiz_now() RETURNS timestamptz LANGUAGE sql VOLATILE"
      " AS $$ SELECT clock_timestamp() + interval '1 minute' $$");
  const std::string silent = room();
  EXPECT_EQ(
      silent.rfind("attempt_id,candidate,desk,exam,started_at,answered,questions,seconds_left,"
                   "last_heard,state\r\n" +
                       attempt + ",Ada,desk-a,Room exam,",
                   0),
      0u)
      << silent;
  EXPECT_NE(silent.find(",12,13,"), std::string::npos) << silent;
  EXPECT_TRUE(silent.ends_with(",silent\r\n")) << silent;
  // The room's window opens on the same sittings, and closes.
  {
    QuizProcess window_of_room(room_env, QuizProcess::Stdout::Capture,
                               std::vector<std::string>{"--room", fresh->target()});
    const Window shown = x.find_window("Exam room");
    ASSERT_NE(shown, 0u) << window_of_room.read_stderr();
    std::this_thread::sleep_for(1s);
    x.request_close(shown);
    EXPECT_EQ(window_of_room.wait(), 0) << window_of_room.read_stderr();
  }

  const Outcome released = run_without_display(
      {"--release", fresh->target(), "--attempt", attempt, "--reason", "desk A died"}, room_env);
  EXPECT_EQ(released.status, 0) << released.err;
  EXPECT_TRUE(room().ends_with(",released\r\n"));

  // Desk B: the name and the code take the sitting up, at question 13.
  launch(exam, {"--desk", "desk-b"}, "desk-b-state");
  type("ember-42");
  act(tabs(1));
  wait_for("SELECT desk FROM sittings", "desk-b", 10s);
  const std::string title = x.title(window);
  // The time left when desk A was last heard from, not the minute it was silent.
  EXPECT_NE(title.find(" \u2014 19:"), std::string::npos) << title;

  const Outcome granted = run_without_display({"--grant-time", fresh->target(), "--exam-name", exam,
                                               "--candidate", "Ada", "--minutes", "5"},
                                              room_env);
  EXPECT_EQ(granted.status, 0) << granted.err;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (x.title(window).find(" \u2014 24:") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_NE(x.title(window).find(" \u2014 24:"), std::string::npos) << x.title(window);

  confirm(0);  // question 13, and the end
  wait_for("SELECT count(*) FROM attempts", "1", 20s);
  // Twelve from desk A (right, wrong, ...: six right) and the last right.
  EXPECT_EQ(query("SELECT score || '/' || questions FROM attempts"), "7/13");
  EXPECT_EQ(query("SELECT count(*) FROM sittings"), "1");
  EXPECT_EQ(query("SELECT string_agg(action || ' ' || acted_by, ',' ORDER BY acted_at)"
                  " FROM room_actions"),
            "release " + invigilator + ",grant " + invigilator);
  EXPECT_NE(room().find(attempt + ",Ada,desk-b,Room exam,"), std::string::npos);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
}

}  // namespace
