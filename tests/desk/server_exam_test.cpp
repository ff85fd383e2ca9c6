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
#include <thread>

#include "command_output.h"
#include "quiz_fixture.h"
#include "records/store_fixture.h"

namespace {

namespace fs = std::filesystem;

class ServerExamTest : public QuizTest {
 protected:
  void SetUp() override {
    if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
    fresh_.emplace(FreshStore::Kind::kPostgres);
    fs::create_directories(folder_ / "state");
    setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    std::ofstream(folder_ / "fire.exam") << "title = Fire drill\npass-mark = 50\n"
                                            "tickets = no\nshow-answers = score-only\n"
                                            "bank = fire.gift\n";
    std::ofstream bank(folder_ / "fire.gift");
    for (int q = 1; q <= 4; ++q) bank << "Question " << q << "? {=right ~wrong one ~wrong two}\n\n";
    bank.close();
    const std::string quiz = std::string(QUIZ_BINARY) + " ";
    ASSERT_EQ(command_output(quiz + "--init-store " + fresh_->target() + " && echo made"),
              "made\n");
    ASSERT_EQ(command_output(quiz + "--publish " + fresh_->target() + " --exam " +
                             (folder_ / "fire.exam").string() + " >/dev/null && echo published"),
              "published\n");
  }
  void TearDown() override {
    app.reset();
    unsetenv("XDG_STATE_HOME");
    fs::remove_all(folder_);
  }

  // Turns the event loop until the screen shows what is waited for: the
  // server answers beside it.
  bool turn_until(const std::function<bool()>& shown) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      update();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  std::string in_store(const std::string& sql) { return fresh_->in_store(sql); }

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
  ASSERT_TRUE(turn_until([&] { return !shown_question_number().empty(); })) << widget_tree();

  // Right, wrong, right, and the last confirmed with nothing chosen: 2 of 4.
  const std::vector<std::optional<std::string>> picks = {"right", "wrong one", "right",
                                                         std::nullopt};
  for (const auto& pick : picks) {
    if (pick) choose(*pick);
    press("Confirm");
  }
  ASSERT_TRUE(turn_until([&] { return find("Label", "-text", "50.0%").has_value(); }))
      << widget_tree();
  EXPECT_TRUE(find("Label", "-text", "Pass mark 50%: passed")) << widget_tree();
  desk.detach();

  EXPECT_EQ(in_store("SELECT candidate || ' ' || score || '/' || questions || ' ' || percent || "
                     "' ' || passed FROM attempts"),
            "Ada 2/4 50.0% true");
}

// Sat by a ticket: the intro asks for it, the server names the candidate,
// and the ticket's own result shows the key.
TEST_F(ServerExamTest, ATicketTypedAtTheIntroSitsItsCandidate) {
  std::ofstream(folder_ / "ticket.exam") << "title = Ticket drill\nbank = fire.gift\n";
  std::ofstream(folder_ / "roster.csv") << "candidate,candidate_id\nAda Lovelace,A1\n";
  const std::string quiz = std::string(QUIZ_BINARY) + " ";
  ASSERT_EQ(command_output(quiz + "--publish " + fresh_->target() + " --exam " +
                           (folder_ / "ticket.exam").string() + " >/dev/null && echo published"),
            "published\n");
  const std::string issued = command_output(quiz + "--tickets " + fresh_->target() +
                                            " --exam-name 'Ticket drill' --candidates " +
                                            (folder_ / "roster.csv").string());
  const std::string row = "Ada Lovelace,A1,";
  ASSERT_NE(issued.find(row), std::string::npos) << issued;
  const std::string ticket = issued.substr(issued.find(row) + row.size(), 12);

  const Options options = parse_options({"quiz", "--record", fresh_->target(), "--exam-name",
                                         "Ticket drill", "--screens", "standard"});
  ServerExam desk(options);
  app.emplace(tk, ".", std::span<const Question>(), devnull(), desk.take_hooks());
  desk.attach(tk, *app);
  ASSERT_TRUE(find("Label", "-text", "Your ticket:")) << widget_tree();
  std::optional<std::string> entry;
  for (const auto& frame : children()) {
    for (const auto& inner : children(frame)) {
      if (widget_class(inner) == "Entry") entry = inner;
    }
  }
  ASSERT_TRUE(entry);
  tk.call(*entry, "insert", 0, std::string("KKKK-KKKK-KK"));
  press("Start the exam");
  ASSERT_TRUE(turn_until([&] {
    return find("Label", "-text", "The ticket is not one of this exam's.").has_value();
  })) << widget_tree();
  tk.call(*entry, "delete", 0, "end");
  tk.call(*entry, "insert", 0, " " + ticket + " ");
  press("Start the exam");
  ASSERT_TRUE(turn_until([&] { return !shown_question_number().empty(); })) << widget_tree();
  EXPECT_TRUE(find("Label", "-text", "Sitting as Ada Lovelace.").has_value()) << widget_tree();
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
