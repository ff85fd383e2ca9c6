// The built binary's command line: what it prints, and its exit status,
// with no window opened for anything but an exam.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/process.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& args) {
  // No display: anything that tried to open a window would fail with status 1.
  QuizProcess quiz({"DISPLAY"}, QuizProcess::Stdout::Capture, args);
  const int status = quiz.wait(20000);
  return {status, quiz.read_stdout(), quiz.read_stderr()};
}

int lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(CommandLine, HelpAndVersion) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: quiz [OPTION]...\n")) << help.out;
  for (const char* option :
       {"--record", "--candidate", "--export-results", "--init-store", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quiz 1.0.0\n");
}

TEST(CommandLine, BadOptionsExitTwoWithOneLine) {
  const std::vector<std::string> cases[] = {
      {"--bogus"}, {"--record"}, {"--record="}, {"-x"}, {"stray"}, {"--candidate", ""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const Outcome o = run(args);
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
      {"--init-store", "postgresql://desk:secret@[::1"},
      {"--certificate", "/no/such/folder"},
      {"--certificate", "/etc/hostname"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1]);
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_EQ(o.err.find("cannot open the display"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("secret"), std::string::npos) << "a password shown: " << o.err;
  }
}
