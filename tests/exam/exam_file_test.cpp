// An exam file's own keys as they are read: the names, the intro and its
// further lines, and how the result is shown.
#include <gtest/gtest.h>

#include "exam/config_file.h"
#include "exam/exam_identity.h"
#include "exam/exam_intro.h"
#include "exam/options.h"

TEST(ExamFile, ItsOwnKeysDescribeTheExam) {
  // The text covers the layout rules for values. Spaces around a value are dropped, as for the
  // organisation. Indented lines continue the intro, each losing its indent, whether spaces or a
  // tab, and a continuation holding only a dot becomes an empty line, which gives the "\n\n"
  // before "Take your time."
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
      "screens = standard\n"
      "pass-mark = 80\n"
      "bank = fire.gift\n",
      "/etc/quiz/exams/fire.exam", FileKind::kExam);
  // The whole description is compared at once, so a field not set here must still have its default
  // after parsing.
  ExamDescription expected;
  expected.title = "Fire Safety 2027";
  expected.organisation = "Veradune Facilities";
  expected.intro = "Eight questions on fire safety.\nRead each one to its end.\n\nTake your time.";
  expected.certificate_title = "Fire Warden Certificate";
  expected.show_answers = ShowAnswers::kScoreOnly;
  expected.attempts = 2;
  // What the exam's id is made of: all it sets but where its files are.
  expected.rules = {
      {"title", "Fire Safety 2027"},  {"organisation", "Veradune Facilities"},
      {"intro", *expected.intro},     {"certificate-title", "Fire Warden Certificate"},
      {"show-answers", "score-only"}, {"attempts", "2"},
      {"screens", "standard"},        {"pass-mark", "80"}};
  EXPECT_EQ(file.described, expected);
  EXPECT_TRUE(file.exam_file);
  // The pass mark and the screens are found in two places: among the settings, and among the rules
  // that make up the exam's id.
  EXPECT_EQ(file.settings.at("pass-mark").value, "80");
  EXPECT_EQ(file.settings.at("screens").value, "standard");
  // The id text is JSON with its keys in alphabetical order and its values as strings, so
  // "attempts" comes first and 80 is quoted. The bank enters by the hash passed in, not by its
  // path, so the same questions in another folder give the same text. In the raw string, \n is the
  // two-character JSON escape.
  EXPECT_EQ(exam_identity_text(file.described, "cafe"),
            R"({"attempts":"2","bank_sha256":"cafe","certificate-title":"Fire Warden Certificate",)"
            R"("intro":"Eight questions on fire safety.\nRead each one to its end.\n\n)"
            R"(Take your time.","organisation":"Veradune Facilities","pass-mark":"80",)"
            R"("screens":"standard","show-answers":"score-only","title":"Fire Safety 2027"})");
}

// An intro's lines end at a blank line or a comment; an indented key after
// them is a key again. Files named without a leading '/' lie beside the exam.
TEST(ExamFile, TheIntroEndsWhereItsIndentedLinesDo) {
  // The blank line after "Two." ends the intro, so the indented bank line is read as a key and
  // does not become a third line of text.
  const ConfigFile file = parse_config(
      "intro = One.\n  Two.\n\n  bank = questions.gift\ncertificate = ~/certificates\n"
      "record = postgresql://desk@db/exams\n",
      "/srv/exams/a.exam", FileKind::kExam);
  EXPECT_EQ(file.described.intro, "One.\nTwo.");
  // A relative name is joined to the folder of the path given as the second argument, here
  // /srv/exams.
  EXPECT_EQ(file.settings.at("bank").value, "/srv/exams/questions.gift");
  EXPECT_EQ(file.settings.at("record").value, "postgresql://desk@db/exams") << "a server's";
  // The home folder differs between machines, so this checks only that the value was not put under
  // the exam's folder.
  EXPECT_FALSE(file.settings.at("certificate").value.starts_with("/srv/exams/"))
      << "the home folder's";
  EXPECT_EQ(parse_config("record = results.sqlite\n", "/srv/exams/a.exam", FileKind::kExam)
                .settings.at("record")
                .value,
            "/srv/exams/results.sqlite");
  EXPECT_EQ(parse_config("record = service=exams\n", "/srv/exams/a.exam", FileKind::kExam)
                .settings.at("record")
                .value,
            "service=exams");
  // Without FileKind::kExam the text is read as a configuration file, where the same bank line
  // keeps its relative name and a title is refused.
  const ConfigFile config = parse_config("bank = questions.gift\n", "/etc/quiz/quiz.conf");
  EXPECT_EQ(config.settings.at("bank").value, "questions.gift") << "a configuration file's stay";
  EXPECT_THROW(parse_config("title = Fire\n", "/etc/quiz/quiz.conf"), ConfigError)
      << "an exam's own keys belong in an exam file";
}

// The intro tells what this attempt will be, and names the button it has.
TEST(ExamIntro, SaysWhatThisAttemptWillBe) {
  // Only the number of questions is set, which shows what the other facts fall back to: the
  // standard welcome as title, no text before the facts, and no candidate line. One question also
  // checks the singular.
  IntroFacts plain;
  plain.questions = 1;
  EXPECT_EQ(exam_intro(plain), (ExamIntro{"Welcome to Veradune!",
                                          "This exam has 1 question.\n"
                                          "There is no time limit.\n"
                                          "No certificate is written.\n"
                                          "\n"
                                          "Press 'Start the exam' when you are ready.",
                                          "Start the exam"}));
  // With every fact set, each has its line in a fixed order after the exam's own text. A limit of
  // 1 minute checks the singular again, and having a limit changes both the button's label and the
  // sentence that names it.
  IntroFacts full;
  full.title = "Fire Safety 2027";
  full.text = "Read each question to its end.\n\nTake your time.";
  full.questions = 8;
  full.minutes = 1;
  full.pass_mark = parse_pass_mark("66.67");
  full.certificate = true;
  full.candidate = "Ada Lovelace";
  EXPECT_EQ(exam_intro(full), (ExamIntro{"Fire Safety 2027",
                                         "Read each question to its end.\n\nTake your time.\n\n"
                                         "This exam has 8 questions.\n"
                                         "You have 1 minute from Start.\n"
                                         "The pass mark is 66.67%.\n"
                                         "A certificate is written when you pass.\n"
                                         "Candidate: Ada Lovelace\n"
                                         "\n"
                                         "Press 'Start the exam and the timer' when you are ready.",
                                         "Start the exam and the timer"}));
  // The same facts are used again with two changes. Without a pass mark there is nothing to pass,
  // so the certificate line must say "finish" instead of "pass", and 90 minutes takes the plural.
  full.pass_mark.reset();
  full.minutes = 90;
  // Only the two changed lines are searched for, since the case above already compares a full
  // intro word for word.
  const std::string message = exam_intro(full).message;
  EXPECT_NE(message.find("You have 90 minutes from Start."), std::string::npos) << message;
  EXPECT_NE(message.find("A certificate is written when you finish."), std::string::npos);
}

// Any option that makes the exam other than the standard one gets the
// truthful intro; options that only change how it is shown, kept or who
// sits it do not.
TEST(ExamIntro, IsToldForEveryRunThatIsAnExamOfItsOwn) {
  // Each row holds the arguments of one run and whether it counts as an exam of its own. Drawing 3
  // questions does, because it changes what is asked, while shuffling does not. The empty row is
  // the standard exam.
  const struct {
    std::vector<std::string> args;
    bool own;
  } cases[] = {
      {{"--exam", "fire.exam"}, true},
      {{"--bank", "fire.gift"}, true},
      {{"--time-limit", "5"}, true},
      {{"--certificate", "/tmp"}, true},
      {{"--pass-mark", "50"}, true},
      {{"--draw", "3"}, true},
      {{}, false},
      {{"--record", "results.sqlite", "--candidate", "Ada"}, false},
      {{"--read-aloud", "--zoom", "150"}, false},
      {{"--shuffle", "both"}, false},
  };
  for (const auto& c : cases) {
    // The program's name goes first, as in a real argument list, and the row's own arguments
    // follow it.
    std::vector<std::string> args = {"quiz"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The arguments are printed on failure, because the rows share this one line and could not be
    // told apart otherwise.
    EXPECT_EQ(is_own_exam(parse_options(args)), c.own) << testing::PrintToString(c.args);
  }
}
