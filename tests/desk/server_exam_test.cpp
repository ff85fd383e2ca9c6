// The desk of an exam published on a server, in process, on a real
// PostgreSQL server through the real records module: the server draws the
// questions, keeps each choice and works out the result the desk shows.
#include "desk/server_exam.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <thread>

#include "command_output.h"
#include "quiz_fixture.h"
#include "records/store_fixture.h"

namespace {

namespace fs = std::filesystem;

// Publishes an exam with the built binary to a fresh PostgreSQL store, then sits it with
// ServerExam and the app in the test's own Tcl interpreter. The app starts with no questions;
// after the start button is pressed, turn_until runs the event loop until the server's answer
// shows on the screen. The tests act as the invigilator by calling the store's SQL functions
// through in_store, and read the attempts there once the desk is detached. Desks are locals and
// the app belongs to the fixture, so a desk must be detached before it goes out of scope.
class ServerExamTest : public QuizTest {
 protected:
  void SetUp() override {
    // Skipping returns from here and leaves the test body out, but TearDown still runs: it has to
    // cope with no app, no store and no folder.
    if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
    fresh_.emplace(FreshStore::Kind::kPostgres);
    fs::create_directories(folder_ / "state");
    setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    // The unnamed stream closes at the end of the statement, so the exam is on disk before the
    // binary reads it. The bank is named without a path and lies beside the exam file.
    std::ofstream(folder_ / "fire.exam") << "title = Fire drill\npass-mark = 50\n"
                                            "tickets = no\nshow-answers = score-only\n"
                                            "bank = fire.gift\n";
    std::ofstream bank(folder_ / "fire.gift");
    for (int q = 1; q <= 4; ++q) bank << "Question " << q << "? {=right ~wrong one ~wrong two}\n\n";
    // Closed by hand because this stream has a name and would otherwise keep its text buffered
    // while the publish command runs.
    bank.close();
    const std::string quiz = std::string(QUIZ_BINARY) + " ";
    // command_output gives no exit status, so the echo stands in for it: the word is printed only
    // when the command before it succeeded. Nothing else may be printed on standard output, as the
    // whole text is compared.
    ASSERT_EQ(command_output(quiz + "--init-store " + fresh_->target() + " && echo made"),
              "made\n");
    ASSERT_EQ(command_output(quiz + "--publish " + fresh_->target() + " --exam " +
                             (folder_ / "fire.exam").string() + " >/dev/null && echo published"),
              "published\n");
  }
  // The app is dropped before its state folder. Removing a folder that was never made does
  // nothing, which the skipped case relies on.
  void TearDown() override {
    app.reset();
    unsetenv("XDG_STATE_HOME");
    fs::remove_all(folder_);
  }

  // Turns the event loop until the screen shows what is waited for: the
  // server answers beside it.
  bool turn_until(const std::function<bool()>& shown) {
    // A generous limit for slow machines that costs nothing when the screen is quick; the steady
    // clock does not jump when the wall clock is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tried before the loop is turned, so what already holds returns at once. It
    // is called again on each turn and must be harmless to repeat, even when it runs a query.
    while (!shown()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      update();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  std::string in_store(const std::string& sql) { return fresh_->in_store(sql); }

  // Empty until SetUp has found a server; making the store as a plain member would need one before
  // the test could be skipped.
  std::optional<FreshStore> fresh_;
  fs::path folder_ = fs::path(::testing::TempDir()) / ("server-exam-" + std::to_string(::getpid()));
};

TEST_F(ServerExamTest, TheResultIsTheServersAndIsKeptThere) {
  const Options options =
      parse_options({"quiz", "--record", fresh_->target(), "--exam-name", "Fire drill",
                     "--candidate", "Ada", "--screens", "standard"});
  ServerExam desk(options);
  app.emplace(tk, ".", std::span<const Question>(), devnull(), desk.take_hooks());
  desk.attach(tk, *app);
  press("Start the exam");
  // The first question number on screen is the sign that the server's questions have arrived;
  // choosing before that would find no options.
  ASSERT_TRUE(turn_until([&] { return !shown_question_number().empty(); })) << widget_tree();

  // Right, wrong, right, and the last confirmed with nothing chosen: 2 of 4.
  const std::vector<std::optional<std::string>> picks = {"right", "wrong one", "right",
                                                         std::nullopt};
  for (const auto& pick : picks) {
    if (pick) choose(*pick);
    press("Confirm");
  }
  // Two right of four is 50.0%, exactly the pass mark of 50, so the next check also shows that
  // reaching the mark is enough to pass.
  ASSERT_TRUE(turn_until([&] { return find("Label", "-text", "50.0%").has_value(); }))
      << widget_tree();
  EXPECT_TRUE(find("Label", "-text", "Pass mark 50%: passed")) << widget_tree();
  desk.detach();

  // In SQL a NULL joined to text makes the whole text NULL, so this one comparison also shows that
  // no column was left empty.
  EXPECT_EQ(in_store("SELECT candidate || ' ' || score || '/' || questions || ' ' || percent || "
                     "' ' || passed FROM attempts"),
            "Ada 2/4 50.0% true");
}

// The invigilator releases a sitting while its desk still works: the desk
// says so and submits nothing, and keeps its journal; once the sitting went
// on at another desk, the next start drops that journal and offers nothing.
// An end by the invigilator says who ended it.
TEST_F(ServerExamTest, ADeskToldItsSittingWentElsewhereSubmitsNothingAndSaysSo) {
  // Counts the journal files kept on this desk. The folder may not exist yet, and iterating over a
  // missing one would throw.
  const auto journals = [&] {
    const fs::path kept = folder_ / "state" / "quiz" / "server-sittings";
    if (!fs::exists(kept)) return 0;
    return static_cast<int>(std::distance(fs::directory_iterator(kept), fs::directory_iterator()));
  };
  // A list keeps its elements in place as it grows; a vector could move them at a later push_back
  // and leave an earlier desk's reference dangling.
  std::list<Options> options;  // each desk's, which it keeps a reference to
  // Leaves the main window bare for the next desk. The desk object itself lives on until its
  // pointer goes out of scope in the caller.
  const auto leave = [&](ServerExam& desk) {
    desk.detach();
    app.reset();
    for (const auto& child : children()) tk.call("destroy", child);
  };
  // Starts a desk at its intro and hands it over attached; the app still uses its hooks, so the
  // caller must detach it before letting it go.
  const auto sit = [&](const std::string& who) {
    options.push_back(parse_options({"quiz", "--record", fresh_->target(), "--exam-name",
                                     "Fire drill", "--candidate", who, "--screens", "standard"}));
    auto desk = std::make_unique<ServerExam>(options.back());
    app.emplace(tk, ".", std::span<const Question>(), devnull(), desk->take_hooks());
    desk->attach(tk, *app);
    return desk;
  };
  {
    auto desk = sit("Ada");
    press("Start the exam");
    ASSERT_TRUE(turn_until([&] { return !shown_question_number().empty(); })) << widget_tree();
    choose("right");
    press("Confirm");
    // The choice travels while the event loop turns. Waiting until the store has it makes sure the
    // release below hits a sitting with one choice kept, and not one still on its way.
    ASSERT_TRUE(
        turn_until([&] { return in_store("SELECT count(*) FROM sitting_choices") == "1"; }));
    // Nothing is pressed after this, so the desk has to learn of the release by itself while the
    // loop turns.
    in_store("SELECT quiz_release(attempt_id, 'desk froze') FROM sittings");
    ASSERT_TRUE(turn_until([&] {
      return find("Label", "-text",
                  "The invigilator moved your exam to another desk: it goes on where you start "
                  "it again.")
          .has_value();
    })) << widget_tree();
    // A release is not an end: the screen for a submitted exam must not come up as well.
    EXPECT_FALSE(find("Label", "-text", "Time is up: your answers were submitted.").has_value());
    leave(*desk);
  }
  EXPECT_EQ(in_store("SELECT count(*) FROM attempts"), "0");
  EXPECT_EQ(journals(), 1) << "the journal went with the sitting still on the server";

  // Takes up Ada's released sitting under another desk's name, which makes the journal left here
  // out of date.
  in_store("SELECT quiz_begin_sitting('Fire drill', 'Ada', NULL, 'desk-2')");
  {
    auto desk = sit("Ada");
    // Checked as soon as attach returns, with no turn of the loop: the journal must be gone by the
    // time the intro stands.
    EXPECT_EQ(journals(), 0) << "a journal kept of a sitting gone on elsewhere";
    EXPECT_FALSE(find("Button", "-text", "Resume").has_value()) << widget_tree();
    press("Start the exam");  // Ada's sitting is under way at desk 2
    leave(*desk);
  }

  auto desk = sit("Bea");
  press("Start the exam");
  ASSERT_TRUE(turn_until([&] { return !shown_question_number().empty(); })) << widget_tree();
  // Ada's sitting is still in the table, so the end is limited to Bea's.
  in_store("SELECT quiz_end_sitting(attempt_id, NULL) FROM sittings WHERE candidate = 'Bea'");
  ASSERT_TRUE(turn_until([&] {
    return find("Label", "-text", "The invigilator ended your exam: your answers were submitted.")
        .has_value();
  })) << widget_tree();
  desk->detach();
  // A single row: Ada's sitting, under way at the other desk, has produced no attempt.
  EXPECT_EQ(in_store("SELECT candidate || ' ' || ended_by FROM attempts"), "Bea invigilator");
}

// Extra time granted mid-question is said under the question, with the
// time now left, at the server's next word (here, a choice's reply).
TEST_F(ServerExamTest, TimeGrantedIsSaidWhereTheCandidateLooks) {
  std::ofstream(folder_ / "timed.exam") << "title = Timed drill\ntime-limit = 20\ntickets = no\n"
                                           "show-answers = score-only\nbank = fire.gift\n";
  const std::string quiz = std::string(QUIZ_BINARY) + " ";
  ASSERT_EQ(command_output(quiz + "--publish " + fresh_->target() + " --exam " +
                           (folder_ / "timed.exam").string() + " >/dev/null && echo published"),
            "published\n");
  const Options options =
      parse_options({"quiz", "--record", fresh_->target(), "--exam-name", "Timed drill",
                     "--candidate", "Ada", "--screens", "standard"});
  ServerExam desk(options);
  app.emplace(tk, ".", std::span<const Question>(), devnull(), desk.take_hooks());
  desk.attach(tk, *app);
  // The button has another text than in the untimed tests, because this exam has a time limit.
  press("Start the exam and the timer");
  ASSERT_TRUE(turn_until([&] { return !shown_question_number().empty(); })) << widget_tree();
  // Granted before the choice is confirmed, so that the reply to that choice can already carry the
  // new time. With one sitting in the fresh store no WHERE is needed.
  in_store("SELECT quiz_grant_sitting(attempt_id, 5, NULL) FROM sittings");
  choose("right");
  press("Confirm");
  ASSERT_TRUE(turn_until([&] {
    // The limit of 20 minutes plus 5 is 25:00, and the time used since the start brings it to
    // 24:ss. Every second is tried, padded to two digits: 7 gives 24:07.
    for (int second = 0; second < 60; ++second) {  // 24:ss, however slow the machine
      const std::string left = "24:" + std::string(second < 10 ? "0" : "") + std::to_string(second);
      if (find("Label", "-text", "5 minutes were added: " + left + " left.")) return true;
    }
    return false;
  })) << widget_tree();
  desk.detach();
}

// A server out of reach when the window opens: the intro says so and tells
// nothing of the exam it has not heard (no "0 questions").
TEST_F(ServerExamTest, AnIntroWithTheServerAwayTellsNothingItDoesNotKnow) {
  // No exam server is expected on this port of the local machine, so the connection fails without
  // leaving it.
  const Options options =
      parse_options({"quiz", "--record", "postgresql://127.0.0.1:1/nowhere", "--exam-name",
                     "Fire drill", "--candidate", "Ada", "--screens", "standard"});
  ServerExam desk(options);
  app.emplace(tk, ".", std::span<const Question>(), devnull(), desk.take_hooks());
  desk.attach(tk, *app);
  // The title can be shown all the same, since it is the name given on the command line.
  EXPECT_TRUE(find("Label", "-text", "Fire drill")) << widget_tree();
  EXPECT_TRUE(find("Label", "-text", "What this exam asks is told once the exam server answers."))
      << widget_tree();
  // Searches the text of the whole tree, so the word must not turn up in any other label of the
  // intro either.
  EXPECT_EQ(widget_tree().find("questions"), std::string::npos) << widget_tree();
  desk.detach();
}

// Sat by a ticket: the intro asks for it, the server names the candidate,
// and the ticket's own result shows the key.
TEST_F(ServerExamTest, ATicketTypedAtTheIntroSitsItsCandidate) {
  // Unlike the other exams here this one does not set tickets to no, and so the intro asks for
  // one.
  std::ofstream(folder_ / "ticket.exam") << "title = Ticket drill\nbank = fire.gift\n";
  std::ofstream(folder_ / "roster.csv") << "candidate,candidate_id\nAda Lovelace,A1\n";
  const std::string quiz = std::string(QUIZ_BINARY) + " ";
  ASSERT_EQ(command_output(quiz + "--publish " + fresh_->target() + " --exam " +
                           (folder_ / "ticket.exam").string() + " >/dev/null && echo published"),
            "published\n");
  // The output itself is wanted this time: one line for each candidate, with the ticket after the
  // name and the id.
  const std::string issued = command_output(quiz + "--tickets " + fresh_->target() +
                                            " --exam-name 'Ticket drill' --candidates " +
                                            (folder_ / "roster.csv").string());
  const std::string row = "Ada Lovelace,A1,";
  ASSERT_NE(issued.find(row), std::string::npos) << issued;
  // A ticket is 12 characters long: groups of 4, 4 and 2 with two dashes between them, as in the
  // made-up one typed below.
  const std::string ticket = issued.substr(issued.find(row) + row.size(), 12);

  // No candidate is given: the name shown later can only come from the ticket.
  const Options options = parse_options({"quiz", "--record", fresh_->target(), "--exam-name",
                                         "Ticket drill", "--screens", "standard"});
  ServerExam desk(options);
  app.emplace(tk, ".", std::span<const Question>(), devnull(), desk.take_hooks());
  desk.attach(tk, *app);
  ASSERT_TRUE(find("Label", "-text", "Your ticket:")) << widget_tree();
  std::optional<std::string> entry;
  // The entry sits two levels below the main window. Should a second entry be added there, the
  // last one found would be used.
  for (const auto& frame : children()) {
    for (const auto& inner : children(frame)) {
      if (widget_class(inner) == "Entry") entry = inner;
    }
  }
  ASSERT_TRUE(entry);
  // Has the shape of a ticket but was not issued, so the refusal has to come from looking it up.
  tk.call(*entry, "insert", 0, std::string("KKKK-KKKK-KK"));
  press("Start the exam");
  ASSERT_TRUE(turn_until([&] {
    return find("Label", "-text", "The ticket is not one of this exam's.").has_value();
  })) << widget_tree();
  // The refusal leaves the intro and its entry in place, so the same desk can try again with the
  // right ticket.
  tk.call(*entry, "delete", 0, "end");
  // The spaces around the ticket must not matter, as when it is pasted.
  tk.call(*entry, "insert", 0, " " + ticket + " ");
  press("Start the exam");
  ASSERT_TRUE(turn_until([&] { return !shown_question_number().empty(); })) << widget_tree();
  EXPECT_TRUE(find("Label", "-text", "Sitting as Ada Lovelace.").has_value()) << widget_tree();
  // The first is answered wrong and the other three right: 3 of 4 is 75.0%.
  for (int q = 0; q < 4; ++q) {
    choose(q == 0 ? "wrong one" : "right");
    press("Confirm");
  }
  ASSERT_TRUE(turn_until([&] { return find("Label", "-text", "75.0%").has_value(); }))
      << widget_tree();
  desk.detach();
  EXPECT_EQ(in_store("SELECT candidate || ' ' || score FROM attempts"), "Ada Lovelace 3");
}

}  // namespace
