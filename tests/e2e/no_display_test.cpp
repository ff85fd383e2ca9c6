/*
 * Runs the quiz binary with DISPLAY removed, then with DISPLAY naming a server, and checks for
 * exit status 1, one line on stderr and nothing on stdout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/process.h"

TEST(Binary, WithoutADisplayExitsOneWithOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"DISPLAY unset", {"DISPLAY"}},
      {"DISPLAY names no server", {"DISPLAY=:4242"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuizProcess quiz(c.env);
    EXPECT_EQ(quiz.wait(), 1);
    const std::string err = quiz.read_stderr();
    EXPECT_TRUE(err.starts_with("quiz: cannot open the display: ")) << err;
    // One newline, also the last character, means exactly one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.ends_with("\n"));
    EXPECT_EQ(quiz.read_stdout(), "");
  }
}
