/*
 * Checks the text the quiz writes to a file descriptor when the result screen comes: every prompt
 * under its number, the whole listing twice over. A Pipe takes the output: the app gets its write
 * end and the test drains its read end. Further tests cover standard output, descriptors that
 * cannot be written, control characters in a prompt, and a full pipe, where the rest of the
 * listing goes out as Tk's event loop runs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "quiz_fixture.h"

namespace {

// A pipe whose reading end the test drains.
struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_end = fds[0];
    write_end = fds[1];
    // Only the read end is non-blocking: the write end is still open in this process, so a
    // blocking read of an empty pipe would wait forever.
    fcntl(read_end, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    // An end set to -1 was already closed by a test and must not be closed twice.
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  std::string drain() const {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    // Stops at 0 (end of file) or -1 (nothing waiting), so it returns what has arrived so far,
    // perhaps only part of a listing.
    while ((n = read(read_end, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }
  int read_end = -1;
  int write_end = -1;
};

}  // namespace

class Listing : public QuizTest {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_DFL); }  // a raised SIGPIPE would end the test run

  void finish_quiz() {
    press("Start Quiz and Your Timer");
    // 29 presses lead from question 1 to question 30, so this fits only a bank of 30 questions.
    for (int i = 0; i < 29; ++i) press("Next");
    press("Confirm");
  }

  std::string expected_listing() {
    std::string listing;
    for (std::size_t i = 0; i < bank.size(); ++i) {
      listing += "\nQ" + std::to_string(i + 1) + ". " + bank[i].prompt + "\n";
    }
    return listing;
  }

  bool result_screen_shown() { return find("Label", "-text", "Your Test Score is").has_value(); }
};

TEST_F(Listing, ConfirmOnTheLastQuestionWritesTwoWholeListings) {
  Pipe out;
  start_app(make_question_bank(), out.write_end);
  press("Start Quiz and Your Timer");
  for (int i = 0; i < 29; ++i) press("Next");
  EXPECT_EQ(out.drain(), "") << "nothing is written before the result screen";
  press("Confirm");
  const std::string written = out.drain();

  const std::string one = expected_listing();
  EXPECT_EQ(written, one + one);
  // Each entry has a newline before and after it: 30 prompts x 2 newlines x 2 listings = 120.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 120);
  // Spot checks of exact bytes: two spaces after the point, U+2019 as UTF-8.
  EXPECT_TRUE(written.starts_with("\nQ1.  When is Life Safety Form 5606 required?\n\nQ2.  When"));
  EXPECT_NE(
      written.find("\nQ17.  A request for a program provider to manage an individual\xE2\x80\x99s "
                   "funds must be in writing:\n"),
      std::string::npos);
  EXPECT_TRUE(written.ends_with(
      "\nQ30.  Staff must be able to know to report knowledge of or a suspicion of abuse, "
      "neglect and exploitation to DFPS within ____.\n"));
}

TEST_F(Listing, GoesToStandardOutputByDefault) {
  Pipe out;
  const int saved_stdout = dup(STDOUT_FILENO);
  dup2(out.write_end, STDOUT_FILENO);
  bank = make_question_bank();
  app.emplace(tk, ".", bank);
  finish_quiz();
  // Standard output is put back before the check, so that a failure is reported there and not into
  // the pipe.
  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  EXPECT_EQ(out.drain(), expected_listing() + expected_listing());
}

TEST_F(Listing, ABrokenOrClosedOutputLosesOnlyTheListing) {
  struct Case {
    const char* name;
    // Spoils the pipe in its own way and returns the descriptor the app is to write to.
    std::function<int(Pipe&)> descriptor;
  };
  const Case cases[] = {
      {"pipe without a reader",
       [](Pipe& p) {
         close(p.read_end);
         p.read_end = -1;
         return p.write_end;
       }},
      {"closed descriptor",
       [](Pipe& p) {
         const int fd = p.write_end;
         close(fd);
         p.write_end = -1;
         return fd;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe out;
    start_app(make_question_bank(), c.descriptor(out));
    finish_quiz();
    EXPECT_TRUE(result_screen_shown());
    sigset_t pending;
    sigpending(&pending);
    // SIGPIPE has its default action here, so a delivered one would have ended the process; this
    // finds one that was blocked and left pending.
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  }
}

// A bank's prompt may hold what a terminal takes for a command (a new window
// title, a clipboard write, clearing the screen): the listing shows it escaped.
TEST_F(Listing, ControlCharactersInAPromptAreWrittenEscaped) {
  Pipe out;
  // The literal is split after \x9B because a hex escape takes in every hex digit that follows,
  // and the 2 would join it.
  start_app({Question("Retitle\x1b]0;owned\x07, clear\xC2\x9B"
                      "2J,\rback\nsecond line\tend",
                      {"a", "b"}, "a")},
            out.write_end);
  press("Start Quiz and Your Timer");
  press("Confirm");
  const std::string one =
      "\nQ1. Retitle\\x1b]0;owned\\x07, clear\\u009b2J,\\x0dback\nsecond line\tend\n";
  EXPECT_EQ(out.drain(), one + one);
}

// A reader that does not read (a full pipe) never holds up the window: the
// result screen comes at once, and the listing follows, whole and in order,
// as the reader takes it from the event loop.
TEST_F(Listing, AReaderThatDoesNotReadNeverHoldsUpTheWindow) {
  Pipe out;
  // The kernel may round the size up and returns what it set, hence "at least".
  ASSERT_GE(fcntl(out.write_end, F_SETPIPE_SZ, 4096), 4096);
  std::vector<Question> questions;
  // An entry is 3006 bytes, so two listings make 18036, far more than 4096; a different letter for
  // each prompt shows up lost or swapped pieces.
  for (char letter : {'a', 'b', 'c'}) {
    questions.emplace_back(std::string(3000, letter), std::vector<std::string>{"x", "y"}, "x");
  }
  start_app(questions, out.write_end);
  press("Start Quiz and Your Timer");
  press("Next");
  press("Next");
  press("Confirm");
  EXPECT_TRUE(result_screen_shown());
  std::string expected;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    expected += "\nQ" + std::to_string(i + 1) + ". " + questions[i].prompt + "\n";
  }
  expected += expected;
  std::string received = out.drain();
  EXPECT_LT(received.size(), expected.size()) << "the pipe holds less than the listing";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each turn lets the event loop write and then empties the pipe to make room; the deadline turns
  // a listing that never completes into a failure instead of a hang.
  while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
    tk.call("update");
    received += out.drain();
  }
  EXPECT_EQ(received, expected);
}
