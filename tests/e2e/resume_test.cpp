// The built binary with --record, killed and closed mid-exam: the sitting is
// taken up again where it was, by the keyboard alone, and kept once with
// every answer confirmed; what cannot be resumed is kept as abandoned.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "attempt/time_text.h"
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

const std::string kTitle = "Multiple Choice Quiz";
constexpr int kQuestions = 6;
const char* const kOptions[] = {"right", "wrong one", "wrong two"};

class ResumeRun : public ::testing::TestWithParam<FreshStore::Kind>, protected KeyboardWindow {
 protected:
  void SetUp() override {
    if (!FreshStore::can_make(GetParam())) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(GetParam());
    fs::create_directories(folder);
    write_bank("Question");
    if (GetParam() == FreshStore::Kind::kPostgres) {
      QuizProcess init({}, QuizProcess::Stdout::Capture, {"--init-store", fresh->target()});
      ASSERT_EQ(init.wait(30000), 0);
    }
  }
  void TearDown() override {
    if (quiz && quiz->running()) kill_now();
    fs::remove_all(folder);
  }

  void write_bank(const std::string& word) {
    std::ofstream bank(bank_path);
    for (int q = 0; q < kQuestions; ++q) {
      bank << word << " " << q + 1 << "? {=right ~wrong one ~wrong two}\n\n";
    }
  }

  void launch(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--bank",        bank_path,     "--record",
                                     fresh->target(), "--candidate", candidate};
    args.insert(args.end(), more.begin(), more.end());
    quiz = std::make_unique<QuizProcess>(
        std::vector<std::string>{"XDG_STATE_HOME=" + (folder / "state").string()},
        QuizProcess::Stdout::Capture, args);
    window = x.find_window(kTitle);
    ASSERT_NE(window, 0u) << quiz->read_stderr();
    settle();
  }

  // The close button, and keys typed into the dialog it brings, which then goes.
  void answer_leave_dialog(const std::vector<std::string>& keys) {
    x.request_close(window);
    answer_dialog(x, "Leave the exam?", keys);
  }

  void kill_now() {
    ::kill(quiz->pid(), SIGKILL);
    quiz->wait();
  }

  // Seconds left, as the title shows them while the countdown runs.
  int seconds_left() {
    const std::string title = x.title(window);
    const auto dash = title.find("\u2014 ");
    if (dash == std::string::npos) return -1;
    int minutes = 0, seconds = 0;
    std::sscanf(title.c_str() + dash + 4, "%d:%d", &minutes, &seconds);
    return minutes * 60 + seconds;
  }

  std::string query(const std::string& sql) {
    if (GetParam() == FreshStore::Kind::kSqlite) {
      return command_output("sqlite3 '" + fresh->target() + "' \"" + sql + "\"");
    }
    return command_output("psql -XAt -d '" + fresh->target().substr(7) + "' -c \"" + sql + "\"");
  }

  // One row per line from the query, joined by commas.
  std::string rows(const std::string& sql) {
    std::string text = query(sql);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ',');
    return text;
  }

  // The options chosen in the attempt, by bank position, as the store holds them.
  std::string chosen(const std::string& attempt_id) {
    return rows("SELECT coalesce(chosen, '-') FROM answers WHERE attempt_id = '" + attempt_id +
                "' ORDER BY position");
  }

  std::optional<FreshStore> fresh;
  std::string candidate = "Ada";
  fs::path folder = fs::temp_directory_path() / ("quiz-resume-" + random_uuid());
  std::string bank_path = (folder / "bank.gift").string();
  std::unique_ptr<QuizProcess> quiz;
};

INSTANTIATE_FOR_BOTH_STORES(ResumeRun);

// Killed at random moments (just after a Confirm, after a move, on the
// result screen), restarted with the same command and resumed from the
// keyboard: each sitting is kept once, with every answer confirmed, and the
// time left never grows across a resume.
TEST_P(ResumeRun, KilledAtRandomTheSittingGoesOnAndIsKeptOnceWithEveryAnswer) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  std::mt19937 random(20261215);
  const std::vector<std::string> limit = {"--time-limit", "30"};
  std::vector<std::string> expected;
  int kills = 0;
  launch(limit);
  const std::string plain_intro = settle();
  constexpr int kSittings = 6;
  for (int sitting = 0; sitting < kSittings; ++sitting) {
    SCOPED_TRACE("sitting " + std::to_string(sitting + 1));
    if (sitting > 0) launch(limit);
    start();
    std::string answers;
    const auto restart = [&] {
      const int left_before = seconds_left();
      kill_now();
      ++kills;
      launch(limit);
      resume();
      EXPECT_LE(seconds_left(), left_before) << "the time left grew across a resume";
    };
    for (int q = 0; q < kQuestions; ++q) {
      const int option = static_cast<int>(random() % 3);
      confirm(option);
      answers += (q > 0 ? "," : "") + std::string(kOptions[option]);
      if (q == kQuestions - 1) break;
      switch (random() % 4) {
        case 0:  // just after the Confirm
          restart();
          break;
        case 1:  // after a move back
          previous();
          restart();
          next();
          break;
        case 2:  // some Confirms go by without a kill
          break;
        default:  // mid-exam, after a move on
          if (q + 1 < kQuestions - 1) {
            next();
            restart();
            previous();
          }
          break;
      }
    }
    // On the result screen, maybe before the attempt is kept: a start then
    // offers it only if the store does not hold it yet.
    if (random() % 2 == 0) {
      kill_now();
      ++kills;
      launch(limit);
      if (settle() != plain_intro) resume();
    }
    x.request_close(window);
    EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
    expected.push_back(answers);
  }
  EXPECT_GE(kills, 20);
  EXPECT_EQ(query("SELECT count(*) FROM attempts"), std::to_string(kSittings) + "\n");
  EXPECT_EQ(query("SELECT count(*) FROM attempts WHERE ended_by = 'confirm' AND candidate = 'Ada'"),
            std::to_string(kSittings) + "\n");
  const std::string ids = query("SELECT attempt_id FROM attempts ORDER BY started_at");
  std::istringstream lines(ids);
  std::string id;
  for (const auto& answers : expected) {
    ASSERT_TRUE(std::getline(lines, id));
    EXPECT_EQ(chosen(id), answers);
  }
}

// The window manager's close button during the questions asks first: No
// goes back to the question, Yes ends the program with the sitting kept for
// the next start.
TEST_P(ResumeRun, ClosingDuringTheQuestionsAsksAndTheSittingWaitsForTheNextStart) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  launch();
  start();
  confirm(0);
  const std::string question_2 = settle();
  answer_leave_dialog({"Tab", "space"});  // No
  EXPECT_TRUE(quiz->running());
  EXPECT_EQ(settle(), question_2);
  confirm(1);
  answer_leave_dialog({"space"});  // Yes
  EXPECT_EQ(quiz->wait(10000), 0);
  EXPECT_EQ(query("SELECT count(*) FROM attempts"), "0\n");

  launch();
  resume();
  for (int q = 2; q < kQuestions; ++q) confirm(2);
  x.request_close(window);  // on the result screen: no question asked
  EXPECT_EQ(quiz->wait(30000), 0);
  EXPECT_EQ(chosen(rows("SELECT attempt_id FROM attempts")),
            "right,wrong one,wrong two,wrong two,wrong two,wrong two");
}

// "Start a new exam" keeps the unfinished sitting as it stands, abandoned;
// a bank edited since a sitting began cannot resume it, which is kept so too.
TEST_P(ResumeRun, WhatIsNotResumedIsKeptAsAbandoned) {
  launch();
  start();
  confirm(0);
  kill_now();
  launch();
  act(tabs(1));  // Start a new exam, after Resume
  confirm(1);
  kill_now();
  write_bank("Edited question");
  launch();
  x.request_close(window);  // the intro: closes at once
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
  EXPECT_EQ(rows("SELECT ended_by || ':' || score FROM attempts ORDER BY started_at"),
            "abandoned:1,abandoned:0");
  const std::string ids = rows("SELECT attempt_id FROM attempts ORDER BY started_at");
  EXPECT_EQ(chosen(ids.substr(0, ids.find(','))), "right,-,-,-,-,-");
  EXPECT_EQ(chosen(ids.substr(ids.find(',') + 1)), "wrong one,-,-,-,-,-");
}

// A second start on the same account while a sitting runs in another window
// (a double click on the launcher) offers nothing of it: each window runs its
// own sitting, and each finished attempt is kept whole. (Tab and Space on an
// intro offering the first would press "Start a new exam" and abandon it.)
TEST_P(ResumeRun, TwoWindowsOnOneAccountEachKeepTheirOwnSitting) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  const std::vector<std::string> limit = {"--time-limit", "30"};
  launch(limit);
  start();  // its title now counts down, so the next window is found by the plain one
  confirm(0);
  std::unique_ptr<QuizProcess> first = std::move(quiz);
  const Window first_window = window;

  launch(limit);
  act(tabs(1));  // Start, on an intro that offers nothing
  for (int q = 0; q < kQuestions; ++q) confirm(2);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();

  quiz = std::move(first);
  window = first_window;
  for (int q = 1; q < kQuestions; ++q) confirm(0);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
  EXPECT_EQ(rows("SELECT ended_by || ':' || score FROM attempts ORDER BY started_at"),
            "confirm:6,confirm:0");
}

// A sitting is offered to its own candidate alone: Bob, on the desk after
// Ada's exam died, starts his own (Tab and Space on an intro offering Ada's
// would abandon it), and Ada's waits for her.
TEST_P(ResumeRun, ASittingIsOfferedToItsOwnCandidateAlone) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  launch();
  start();
  confirm(0);
  kill_now();
  candidate = "Bob";
  launch();
  act(tabs(1));  // Start, on an intro that offers nothing
  for (int q = 0; q < kQuestions; ++q) confirm(2);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
  candidate = "Ada";
  launch();
  resume();
  for (int q = 1; q < kQuestions; ++q) confirm(0);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
  EXPECT_EQ(rows("SELECT candidate || ':' || ended_by || ':' || score FROM attempts"
                 " ORDER BY candidate"),
            "Ada:confirm:6,Bob:confirm:0");
}

// The time limit is a deadline fixed at Start: time away counts. A desk that
// was off for two minutes (its journal's times set back as they would
// stand) resumes a one-minute exam straight to its result, ended by time.
TEST_P(ResumeRun, TimeAwayCountsAndASittingPastItsDeadlineEndsByTime) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  const std::vector<std::string> limit = {"--time-limit", "1"};
  launch(limit);
  start();
  confirm(0);
  kill_now();
  const std::string two_minutes_ago =
      iso_utc_micros(std::chrono::system_clock::now() - std::chrono::minutes(2));
  command_output("sqlite3 '" + (folder / "state" / "quiz" / "spool.sqlite").string() +
                 "' \"UPDATE sittings SET skeleton = json_set(skeleton, '$.started_at', '" +
                 two_minutes_ago + "'), progress = json_set(progress, '$.written_at', '" +
                 two_minutes_ago + "')\"");
  launch(limit);
  resume();
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(x.title(window), kTitle) << "a countdown runs";
  x.request_close(window);  // the result screen: closes at once
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
  EXPECT_EQ(rows("SELECT ended_by || ':' || score FROM attempts"), "time:1");
}

// The journal locked by another connection (a backup, a second window)
// makes its writes wait, never the window: a Confirm and a move each show
// their next screen at once, and every answer is still kept at the end.
TEST_P(ResumeRun, AJournalLockedElsewhereNeverHoldsTheWindow) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  launch();
  start();
  confirm(0);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "state" / "quiz" / "spool.sqlite").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const auto& step :
       std::vector<std::function<void()>>{[&] { confirm(1); }, [&] { previous(); }}) {
    const auto began = std::chrono::steady_clock::now();
    step();
    // A write waiting on the lock would hold the window for its 5-second busy timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
  }
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  next();
  for (int q = 2; q < kQuestions; ++q) confirm(2);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
  EXPECT_EQ(chosen(rows("SELECT attempt_id FROM attempts")),
            "right,wrong one,wrong two,wrong two,wrong two,wrong two");
}

// A journal edited by hand is not taken up: an option the question does not
// have (once a crash at every Resume) and a key forged to the wrong option.
// The sitting is kept as abandoned with what it validly holds, scored by
// the bank's keys, and the exam starts anew.
TEST_P(ResumeRun, AJournalEditedByHandIsKeptAsAbandonedAndNotResumed) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  launch();
  start();
  confirm(0);
  confirm(1);
  kill_now();
  const fs::path spool = folder / "state" / "quiz" / "spool.sqlite";
  EXPECT_EQ(command_output("sqlite3 '" + spool.string() +
                           "' \"SELECT count(*) FROM sittings, json_each(skeleton, '$.answers')"
                           " WHERE json_extract(value, '$.correct') <> ''\""),
            "0\n")
      << "the journal keeps no key";
  command_output("sqlite3 '" + spool.string() +
                 "' \"UPDATE sittings SET progress = json_set(progress, '$.answers[1][1]', 7),"
                 " skeleton = json_set(skeleton, '$.answers[0].correct', 'wrong one')\"");
  launch();
  x.request_close(window);  // the intro, with no offer: closes at once
  EXPECT_EQ(quiz->wait(30000), 0);
  EXPECT_NE(quiz->read_stderr().find("failed its check"), std::string::npos);
  EXPECT_EQ(rows("SELECT ended_by || ':' || score FROM attempts"), "abandoned:1");
  EXPECT_EQ(chosen(rows("SELECT attempt_id FROM attempts")), "right,-,-,-,-,-");
  EXPECT_EQ(command_output("sqlite3 '" + spool.string() + "' 'SELECT count(*) FROM sittings'"),
            "0\n");  // nothing is left to offer
}

// A sitting whose journal has it at its end (killed on the result screen
// before the attempt was kept) resumes straight to its result, and the
// countdown stays stopped there.
TEST_P(ResumeRun, ASittingResumedAtItsEndShowsItsResultWithNoCountdown) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  const std::vector<std::string> limit = {"--time-limit", "30"};
  launch(limit);
  start();
  confirm(0);
  kill_now();
  const fs::path spool = folder / "state" / "quiz" / "spool.sqlite";
  command_output("sqlite3 '" + spool.string() +
                 "' \"UPDATE sittings SET progress = json_set(progress, '$.on_show', " +
                 std::to_string(kQuestions) + ")\"");
  launch(limit);
  resume();
  std::this_thread::sleep_for(1500ms);  // a running countdown retitles the window each second
  EXPECT_EQ(x.title(window), kTitle);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(30000), 0) << quiz->read_stderr();
  EXPECT_EQ(rows("SELECT ended_by || ':' || score FROM attempts"), "confirm:1");
}

// The journal cannot be written mid-exam (its file is gone and a folder
// stands in its place, which no user can write as a file): one line under
// the question says so, and the result is still kept at the end.
TEST_P(ResumeRun, AJournalThatCannotBeWrittenCostsALineNotTheResult) {
  if (GetParam() == FreshStore::Kind::kPostgres) GTEST_SKIP() << "one store is enough for this";
  launch();
  start();
  const fs::path spool = folder / "state" / "quiz" / "spool.sqlite";
  ASSERT_TRUE(fs::exists(spool));
  fs::remove(spool);
  fs::create_directory(spool);
  for (int q = 0; q < kQuestions; ++q) confirm(0);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(30000), 0);
  EXPECT_NE(quiz->read_stderr().find("the answers are not being kept as they are given"),
            std::string::npos);
  EXPECT_EQ(query("SELECT count(*) FROM attempts WHERE score = 6"), "1\n");
}

}  // namespace
