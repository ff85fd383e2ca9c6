// An exam file's own keys as they are read: the names, the intro and its
// further lines, and how the result is shown.
#include <gtest/gtest.h>

#include "exam/config_file.h"

TEST(ExamFile, ItsOwnKeysDescribeTheExam) {
  const ConfigFile file = parse_config(
      "# The fire safety exam\n"
      "title = Fire Safety 2027\n"
      "organisation =  Veradune Facilities \n"
      "intro = Eight questions on fire safety.\n"
      "  Read each one to its end.\n"
      "\t.\n"
      "  Take your time.\n"
      "certificate-title = Fire Warden Certificate\n"
      "show-answers = score-only\n"
      "attempts = 2\n"
      "screens = spec\n"
      "pass-mark = 80\n",
      "/etc/quiz/exams/fire.exam", FileKind::kExam);
  ExamDescription expected;
  expected.title = "Fire Safety 2027";
  expected.organisation = "Veradune Facilities";
  expected.intro = "Eight questions on fire safety.\nRead each one to its end.\n\nTake your time.";
  expected.certificate_title = "Fire Warden Certificate";
  expected.show_answers = ShowAnswers::kScoreOnly;
  expected.attempts = 2;
  expected.screens = Screens::kSpec;
  EXPECT_EQ(file.described, expected);
  EXPECT_TRUE(file.exam_file);
  EXPECT_EQ(file.settings.at("pass-mark").value, "80");
}

// An intro's lines end at a blank line or a comment; an indented key after
// them is a key again. Files named without a leading '/' lie beside the exam.
TEST(ExamFile, TheIntroEndsWhereItsIndentedLinesDo) {
  const ConfigFile file = parse_config("intro = One.\n  Two.\n\n  bank = questions.gift\n",
                                       "/srv/exams/a.exam", FileKind::kExam);
  EXPECT_EQ(file.described.intro, "One.\nTwo.");
  EXPECT_EQ(file.settings.at("bank").value, "/srv/exams/questions.gift");
  const ConfigFile config = parse_config("bank = questions.gift\n", "/etc/quiz/quiz.conf");
  EXPECT_EQ(config.settings.at("bank").value, "questions.gift") << "a configuration file's stay";
  EXPECT_THROW(parse_config("title = Fire\n", "/etc/quiz/quiz.conf"), ConfigError)
      << "an exam's own keys belong in an exam file";
}
