// Bank files: what each format accepts, every rule a bank is held to (with
// the place of the fault), the files that cannot be banks, and round trips.
#include "questions/bank_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "questions/bank_identity.h"
#include "questions/question_bank.h"

namespace {

// Holds the readers and writers of question banks to tables of texts, to real files and to round
// trips. Good texts must give exactly the expected questions; bad ones must throw a BankError with
// the right words, line and column. The tables are value-parameterised tests, so a case is added
// as a row, without new test code. Separate tests cover the size limits, the files that
// read_bank_file refuses before looking at their text, and banks written with write_bank and read
// back. The file tests share a fixture that owns a temporary folder; the others work in memory.
struct GoodCase {
  const char* name;
  BankFormat format;
  std::string text;
  QuestionBank expected;
};

// Has no state of its own: it ties the rows of the table to the test body, which gets its row
// through GetParam().
class GoodBank : public ::testing::TestWithParam<GoodCase> {};

// The outer blanks are the point: the JSON case expects them kept, and the answer has to match its
// option blank for blank, so \" 4\" is right where \"4\" would match none of the three.
const Question kTwoPlusTwo(" What is 2+2? ", {"3", " 4", "5 "}, " 4");

// The lambda at the end makes each row's name part of the test's name, as in
// Formats/GoodBank.Reads/gift_every_marker. GoogleTest therefore needs the names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, GoodBank,
    ::testing::Values(
        GoodCase{
            "gift_every_marker",
            BankFormat::gift,
            "// a comment\n"
            "$CATEGORY: staff/safety\n"
            "\n"
            "::Sky::[html]<b>What</b> colour\\: is the \\{sky\\}? {\n"
            "  =blue#right, well done\n"
            "  ~green\\=grass#no\n"
            "  // a comment among the answers\n"
            "  ~red \\~ orange\n"
            "  ####general feedback\n"
            "}\n"
            "\n\n"
            "::Sun::The sun rises in the east.{T}\n"
            "\n"
            "It rains upward. {FALSE#feedback}\n"
            "\n"
            "[markdown]Is it true? {TRUE}\n"
            "\n"
            "Grant is {~buried =entombed ~living} in Grant's tomb.\n"
            "\n"
            "Back\\\\slash \\# and\\nnew line {F}\n",
            {{"<b>What</b> colour: is the {sky}?", {"blue", "green=grass", "red ~ orange"}, "blue"},
             {"The sun rises in the east.", {"True", "False"}, "True"},
             {"It rains upward.", {"True", "False"}, "False"},
             {"Is it true?", {"True", "False"}, "True"},
             {"Grant is _____ in Grant's tomb.", {"buried", "entombed", "living"}, "entombed"},
             {"Back\\slash # and\nnew line", {"True", "False"}, "False"}}},
        // As learning platforms write GIFT: a marker on each answer whose
        // format differs, general feedback holding '~' and '=', negative
        // marking, full credit written as %100%, old Mac line ends.
        GoodCase{"gift_as_platforms_write_it",
                 BankFormat::gift,
                 "[moodle]Q?{=[plain]right ~[moodle]wrong}\n"
                 "\n"
                 "Solve x+1=2.{=1 ~2 ####because x \\= 1 ~this, =that}\n"
                 "\n"
                 "Negative? {=a ~%-33.33333%b ~%-33.33333%c ~%0%d}\n"
                 "\n"
                 "Weighted? { ~%100%full ~ %-50%penalty}\r\rMac line ends? {\r=yes\r~no\r}\r",
                 {{"Q?", {"right", "wrong"}, "right"},
                  {"Solve x+1=2.", {"1", "2"}, "1"},
                  {"Negative?", {"a", "b", "c", "d"}, "a"},
                  {"Weighted?", {"full", "penalty"}, "full"},
                  {"Mac line ends?", {"yes", "no"}, "yes"}}},
        GoodCase{"gift_crlf_and_byte_order_mark",
                 BankFormat::gift,
                 "\xEF\xBB\xBF::Q1:: Caf\xC3\xA9?\r\n{\r\n=yes\r\n~no\r\n}\r\n",
                 {{"Caf\xC3\xA9?", {"yes", "no"}, "yes"}}},
        GoodCase{"aiken_both_letterings",
                 BankFormat::aiken,
                 "What is 2+2?\n"
                 "A. 3\n"
                 "B) 4\n"
                 "C.  5  \n"
                 "ANSWER: B\n"
                 "\n"
                 "A question\n"
                 "on two lines?\n"
                 "A) Yes\n"
                 "B) No\n"
                 "ANSWER:A\n",
                 {{"What is 2+2?", {"3", "4", "5"}, "4"},
                  {"A question\non two lines?", {"Yes", "No"}, "Yes"}}},
        GoodCase{"aiken_crlf_and_byte_order_mark",
                 BankFormat::aiken,
                 "\xEF\xBB\xBFQ?\r\nA. x\r\nB. y\r\nANSWER: B\r\n",
                 {{"Q?", {"x", "y"}, "y"}}},
        GoodCase{"json_texts_kept_exactly",
                 BankFormat::json,
                 R"({"questions": [{"answer": " 4", "options": ["3", " 4", "5 "],)"
                 R"( "prompt": " What is 2+2? "}, {"prompt": "\u00e9\t\"q\"\n",)"
                 R"( "options": ["a", "A"], "answer": "A"}]})",
                 {kTwoPlusTwo, {"\xC3\xA9\t\"q\"\n", {"a", "A"}, "A"}}},
        GoodCase{"json_crlf_and_byte_order_mark",
                 BankFormat::json,
                 "\xEF\xBB\xBF{\"questions\":\r\n[{\"prompt\": \"p\", \"options\": [\"a\", "
                 "\"b\"], \"answer\": \"b\"}]}\r\n",
                 {{"p", {"a", "b"}, "b"}}}),
    [](const auto& info) { return info.param.name; });

// Compares whole banks, so the order of questions and options counts as well as their texts. A
// BankError thrown here is not caught and fails the case.
TEST_P(GoodBank, Reads) {
  EXPECT_EQ(read_bank_text(GetParam().text, GetParam().format), GetParam().expected);
}

struct BadCase {
  const char* name;
  BankFormat format;
  std::string text;
  TextPosition at;
  const char* message;  // a part of what is said
};

// The counterpart of GoodBank for texts that must be refused. A row's `at` counts lines and
// columns from 1, and columns count characters, not bytes: in not_utf8 the two-byte é before the
// fault takes one column, which puts the bad byte at column 6.
class BadBank : public ::testing::TestWithParam<BadCase> {};

std::string json_question(const std::string& prompt, const std::string& options,
                          const std::string& answer) {
  return R"({"prompt": ")" + prompt + R"(", "options": [)" + options + R"(], "answer": ")" +
         answer + R"("})";
}
// Puts 15 characters before the first question, which thus starts at column 16. Its prompt text is
// then at column 27 and its first option, after a one-letter prompt, at 44. With options \"a\" and
// \"b\" the answer is at 65, as answer_not_an_option expects.
std::string json_bank(const std::string& questions) {
  return R"({"questions": [)" + questions + "]}";
}

std::string many_gift_questions(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Q {=a ~b}\n\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BadBank,
    ::testing::Values(
        // What every format is held to.
        BadCase{"not_utf8",
                BankFormat::gift,
                "Q {=a ~b}\n\nCaf\xC3\xA9 \xE9t\xE9 {=a ~b}\n",
                {3, 6},
                "not valid UTF-8"},
        BadCase{"overlong_utf8",
                BankFormat::json,
                "{\"questions\": \xC0\xAF}",
                {1, 15},
                "not valid UTF-8"},
        BadCase{"empty_file", BankFormat::aiken, "", {1, 1}, "no questions"},
        BadCase{
            "comments_only", BankFormat::gift, "// nothing\n\n// here\n", {4, 1}, "no questions"},
        BadCase{"empty_list", BankFormat::json, R"({"questions": []})", {1, 18}, "no questions"},
        BadCase{"one_option",
                BankFormat::json,
                json_bank(json_question("p", R"("a")", "a")),
                {1, 27},
                "has 1 option; it needs 2 to 10"},
        BadCase{"eleven_options",
                BankFormat::gift,
                "Q {=a ~b ~c ~d ~e ~f ~g ~h ~i ~j ~k}\n",
                {1, 1},
                "has 11 options; it needs 2 to 10"},
        BadCase{"no_right_option", BankFormat::gift, "Q\n{~a ~b}\n", {2, 1}, "no right option"},
        BadCase{"answer_not_an_option",
                BankFormat::json,
                json_bank(json_question("p", R"("a", "b")", "c")),
                {1, 65},
                "no right option"},
        BadCase{"aiken_answer_past_the_options",
                BankFormat::aiken,
                "Q\nA. a\nB. b\nANSWER: C\n",
                {4, 1},
                "no right option"},
        BadCase{"two_right_options",
                BankFormat::gift,
                "Q {=a =b ~c}\n",
                {1, 3},
                "more than one right option"},
        BadCase{"equal_options",
                BankFormat::aiken,
                "Q\nA. a\nB. b\nC. a\nANSWER: A\n",
                {4, 1},
                "option 3 is the same as option 1"},
        BadCase{"empty_prompt",
                BankFormat::json,
                json_bank(json_question("  ", R"("a", "b")", "a")),
                {1, 27},
                "empty prompt"},
        BadCase{
            "empty_gift_prompt", BankFormat::gift, "::Title:: {=a ~b}\n", {1, 11}, "empty prompt"},
        BadCase{"empty_option", BankFormat::gift, "Q {=a ~ ~b}\n", {1, 7}, "empty option"},
        BadCase{"empty_aiken_option",
                BankFormat::aiken,
                "Q\nA. a\nB.\nANSWER: A\n",
                {3, 1},
                "empty option"},
        BadCase{"nul_in_a_text",
                BankFormat::json,
                json_bank(json_question("p", R"("a\u0000", "b")", "b")),
                {1, 44},
                "a NUL character"},
        BadCase{"text_too_long",
                BankFormat::aiken,
                "Q\nA. " + std::string(4001, 'x') + "\nB. b\nANSWER: B\n",
                {2, 1},
                "4001 characters; at most 4000"},
        BadCase{"too_many_questions",
                BankFormat::gift,
                many_gift_questions(1001),
                {2001, 1},
                "more than 1000 questions"},
        // Kinds of question the exam cannot show.
        BadCase{"gift_short_answer", BankFormat::gift, "Q {=a =b}\n", {1, 3}, "short-answer"},
        BadCase{"gift_matching", BankFormat::gift, "Q {=a -> 1 =b -> 2}\n", {1, 3}, "matching"},
        BadCase{"gift_numerical", BankFormat::gift, "Q {#2:1}\n", {1, 3}, "numerical"},
        BadCase{"gift_essay", BankFormat::gift, "Q {}\n", {1, 3}, "essay"},
        BadCase{"aiken_that_is_gift",
                BankFormat::aiken,
                "Q {=a ~b}\n",
                {1, 1},
                "the question has no \"ANSWER:\" line; the file holds GIFT answer braces: give "
                "--bank-format gift"},
        BadCase{"gift_partial_credit",
                BankFormat::gift,
                "Q {~%50%a ~%50%b}\n",
                {1, 5},
                "a multiple-response question (partial credit such as %50%)"},
        BadCase{"gift_partial_credit_beside_full",
                BankFormat::gift,
                "Q {=a ~%25%b ~c}\n",
                {1, 8},
                "multiple-response"},
        BadCase{"gift_description",
                BankFormat::gift,
                "Q {=a ~b}\n\nJust some text\n",
                {3, 1},
                "no answers"},
        // Each format's own syntax.
        BadCase{"gift_unclosed_answers",
                BankFormat::gift,
                "Q {=a ~b\n\nR {=a ~b}\n",
                {1, 3},
                "no closing '}'"},
        BadCase{
            "gift_unclosed_title", BankFormat::gift, "::T: Q {=a ~b}\n", {1, 1}, "no closing '::'"},
        BadCase{"gift_text_in_the_answers",
                BankFormat::gift,
                "Q {a =b ~c}\n",
                {1, 4},
                "expected '=' or '~'"},
        BadCase{"gift_two_answer_sets",
                BankFormat::gift,
                "Q {=a ~b} and {=c ~d}\n",
                {1, 15},
                "a second set of answers"},
        BadCase{"aiken_no_answer_line",
                BankFormat::aiken,
                "Q\nA. a\nB. b\n",
                {1, 1},
                "no \"ANSWER:\" line"},
        BadCase{"aiken_letters_out_of_order",
                BankFormat::aiken,
                "Q\nA. a\nC. c\nANSWER: A\n",
                {3, 1},
                "expected option B, not C"},
        BadCase{"aiken_answer_before_options",
                BankFormat::aiken,
                "Q\nANSWER: A\n",
                {2, 1},
                "before any option"},
        BadCase{"aiken_answer_not_a_letter",
                BankFormat::aiken,
                "Q\nA. a\nB. b\nANSWER: AB\n",
                {4, 1},
                "one capital letter"},
        BadCase{"aiken_stray_line",
                BankFormat::aiken,
                "Q\nA. a\nmore\nB. b\nANSWER: A\n",
                {3, 1},
                "expected the next option"},
        BadCase{"json_syntax",
                BankFormat::json,
                "{\"questions\": [\n  {\"prompt\": tru}]}",
                {2, 17},
                "syntax error"},
        BadCase{"json_trailing_text",
                BankFormat::json,
                json_bank(json_question("p", R"("a", "b")", "a")) + " x",
                {1, 72},
                "syntax error"},
        BadCase{"json_unknown_key",
                BankFormat::json,
                R"({"questions": [{"prompt": "p", "choices": ["a", "b"]}]})",
                {1, 32},
                "unknown key \"choices\""},
        BadCase{"json_second_key",
                BankFormat::json,
                R"({"questions": [{"prompt": "p", "prompt": "q"}]})",
                {1, 32},
                "a second \"prompt\""},
        BadCase{"json_missing_answer",
                BankFormat::json,
                R"({"questions": [{"prompt": "p", "options": ["a", "b"]}]})",
                {1, 53},
                "no \"answer\""},
        BadCase{"json_options_not_a_list",
                BankFormat::json,
                R"({"questions": [{"prompt": "p", "options": "a"}]})",
                {1, 43},
                "\"options\" must be a list of texts"},
        BadCase{"json_option_not_a_text",
                BankFormat::json,
                R"({"questions": [{"prompt": "p", "options": ["a", 2]}]})",
                {1, 49},
                "each option must be a text"},
        BadCase{"json_not_an_object", BankFormat::json, R"([1, 2])", {1, 1}, "expected an object"},
        BadCase{
            "json_no_questions_key", BankFormat::json, R"({})", {1, 1}, "no \"questions\" list"}),
    [](const auto& info) { return info.param.name; });

TEST_P(BadBank, IsRefusedWithItsPlace) {
  try {
    read_bank_text(GetParam().text, GetParam().format);
    // Reached when nothing was thrown; FAIL() also returns from the test. An exception of another
    // type passes the catch by and fails the case too.
    FAIL() << "accepted";
  } catch (const BankError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    // Line and column are compared one by one, so a failure shows which of them is off.
    EXPECT_EQ(e.at().line, GetParam().at.line) << e.what();
    EXPECT_EQ(e.at().column, GetParam().at.column) << e.what();
  }
}

TEST(BankLimits, AThousandQuestionsAndFourThousandCharactersAreAllowed) {
  std::string text = "Q " + std::string(4000, 'x') + " {=a ~b}\n\n" + many_gift_questions(999);
  // 4,000 characters, not bytes: each of these is two bytes.
  text += "\xC3\xA9 {=a ~" + [] {
    std::string s;
    for (int i = 0; i < 4000; ++i) s += "\xC3\xA9";
    return s;
  }() + "}\n";
  EXPECT_THROW(read_bank_text(text, BankFormat::gift), BankError) << "1,001 questions";
  // Sits exactly on both limits: the first prompt is \"Q \" and 3,998 letters, 4,000 characters in
  // all, and the last question has an option of 4,000. The questions add up to 1 + 998 + 1 =
  // 1,000.
  text = "Q " + std::string(3998, 'x') + " {=a ~b}\n\n" + many_gift_questions(998) +
         "\xC3\xA9 {=a ~" + std::string(4000, 'y') + "}\n";
  EXPECT_EQ(read_bank_text(text, BankFormat::gift).size(), 1000U);
}

// Places are worked out only for a fault: a bank on one long line must not
// cost a pass over that line for each of its texts.
TEST(BankLimits, AWholeBankOnOneLineOfSixteenMebibytesIsRead) {
  // Each question is under 60 characters and is followed by 16,000 blanks, which JSON allows
  // between values. A thousand of them come to about 16.06 million bytes, below the 16,777,216
  // that the limit permits.
  std::string text = R"({"questions": [)";
  for (int i = 0; i < 1000; ++i) {
    if (i > 0) text += ',';
    text += R"({"prompt": "p)" + std::to_string(i) + R"(", "options": ["a", "b"], "answer": "b"})";
    text += std::string(16000, ' ');
  }
  text += "]}";
  // These two guard the test's own premise: a longer text would break the size limit, and a line
  // break would spoil the single long line whose cost is at stake.
  ASSERT_LE(text.size(), 16U * 1024 * 1024);
  ASSERT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(read_bank_text(text, BankFormat::json).size(), 1000U);
}

// Gives each test a fresh folder on disk and removes it afterwards with all it holds, so the tests
// need not clean up their files.
class BankFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep apart tests that run at the same time, in one build
    // or in several.
    folder = std::filesystem::temp_directory_path() /
             ("quiz-bank-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string write(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static std::string refusal(const std::string& path) {
    try {
      read_bank_file(path, BankFormat::json);
    } catch (const BankError& e) {
      EXPECT_EQ(e.at(), (TextPosition{1, 1})) << e.what();
      return e.what();
    }
    return "accepted";
  }

  std::filesystem::path folder;
};

TEST_F(BankFileTest, FilesThatCannotBeBanksAreRefused) {
  const std::string fifo = folder / "fifo.json";
  // Opening a FIFO to read normally blocks until a writer comes. None ever does here, so a reader
  // that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = write("big.json", "");
  // One byte over the limit. Growing the empty file sets its length without writing 16 MiB of data
  // from here.
  std::filesystem::resize_file(big, 16 * 1024 * 1024 + 1);
  // Serves as a path component that is not a folder: opening plain.json/inside.json fails with
  // ENOTDIR, a different error from that of a missing file.
  const std::string plain = write("plain.json", "{}");

  // /proc/self/mem can be opened, but a read from its start fails because nothing is mapped at
  // address 0. That reaches the branch for a failed read, which an ordinary file would not.
  const std::pair<std::string, const char*> cases[] = {
      {folder / "missing.json", "cannot open the file: No such file or directory"},
      {plain + "/inside.json", "cannot open the file: Not a directory"},
      {folder, "a folder"},
      {fifo, "not a regular file"},  // and no wait for a writer
      {big, "over 16 MiB"},
      {"/proc/self/mem", "cannot read the file"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    EXPECT_NE(refusal(path).find(message), std::string::npos) << refusal(path);
  }
}

TEST_F(BankFileTest, AFileOfExactlySixteenMebibytesIsRead) {
  std::string text = R"({"questions": [{"prompt": "p", "options": ["a", "b"], "answer": "a"}]})";
  // Pads the text with blanks to 16,777,216 bytes, the largest size allowed. Blanks after the
  // closing brace are valid JSON, unlike the stray x in json_trailing_text.
  text.resize(16 * 1024 * 1024, ' ');
  EXPECT_EQ(read_bank_file(write("full.json", text), BankFormat::json).size(), 1U);
}

// What GIFT and Aiken cannot carry: blanks at either end of a text.
QuestionBank without_outer_blanks(QuestionBank bank) {
  // Strips spaces alone, not tabs or line breaks. A text of nothing but spaces is emptied by the
  // first erase; the second search then gives npos, and npos + 1 wraps to 0, so the second erase
  // is harmless.
  const auto trim = [](std::string& text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
  };
  // The answer is trimmed along with the options, or it would no longer equal one of them: \" 4\"
  // becomes \"4\" in both places.
  for (auto& q : bank) {
    trim(q.prompt);
    trim(q.answer);
    for (auto& option : q.options) trim(option);
  }
  return bank;
}

TEST(BankRoundTrip, TheBuiltInBankThroughJsonIsTheSameExam) {
  const QuestionBank built_in = make_question_bank();
  const std::string json = write_bank(built_in, BankFormat::json);
  const QuestionBank back = read_bank_text(json, BankFormat::json);
  // Equality covers the questions as read, the next line their canonical text, and the last that
  // writing the bank again gives the same JSON byte for byte.
  EXPECT_EQ(back, built_in);
  EXPECT_EQ(canonical_bank_text(back), canonical_bank_text(built_in));
  EXPECT_EQ(write_bank(back, BankFormat::json), json);
}

TEST(BankRoundTrip, GiftAndAikenCarryAllButOuterBlanks) {
  const QuestionBank built_in = make_question_bank();
  for (const BankFormat format : {BankFormat::gift, BankFormat::aiken}) {
    // The expected bank is trimmed, not the one read back, so a blank that the reader wrongly kept
    // would show up as a difference.
    EXPECT_EQ(read_bank_text(write_bank(built_in, format), format), without_outer_blanks(built_in));
  }
}

TEST(BankRoundTrip, GiftKeepsItsSpecialCharactersAndBeginnings) {
  // Every text here holds something that GIFT reads as syntax unless the writer escapes it: answer
  // markers, braces, a title's colons, a leading [html], or the arrow of a matching question. The
  // first prompt also has a backslash followed by n beside a real line break, and the two must not
  // be confused.
  const QuestionBank bank = {
      {"[html] ~=#{}:\\ // \\n\nsecond line",
       {"=a", "~b", "#c", "{d}", "e\\", "50% f", "%g"},
       "#c"},
      // Beginnings the reader takes for a weight or a format marker.
      {"Marked", {"%0%h", "%-5%i", "%100%j", "[moodle]k", "[plain]l"}, "%100%j"},
      {"-> ::T:: x", {"a -> b", "True"}, "a -> b"},
      {"Only these", {"True", "False"}, "False"},
  };
  EXPECT_EQ(read_bank_text(write_bank(bank, BankFormat::gift), BankFormat::gift), bank);
}

// The extension is matched without regard to case and taken from the last path component, so the
// dots in /a.b/ and x.json/exam do not count; a name that is nothing but .json has none. A format
// given by name is matched exactly, so \"GIFT\" is unknown. Both return nullopt instead of
// throwing.
TEST(BankFormatNames, FromTheNameOrTheExtension) {
  EXPECT_EQ(bank_format_of_path("exam.gift"), BankFormat::gift);
  EXPECT_EQ(bank_format_of_path("/a.b/EXAM.TXT"), BankFormat::aiken);
  EXPECT_EQ(bank_format_of_path("x.json"), BankFormat::json);
  EXPECT_EQ(bank_format_of_path("x.json/exam"), std::nullopt);
  EXPECT_EQ(bank_format_of_path(".json"), std::nullopt);
  EXPECT_EQ(bank_format_of_path("exam.csv"), std::nullopt);
  EXPECT_EQ(bank_format_named("aiken"), BankFormat::aiken);
  EXPECT_EQ(bank_format_named("GIFT"), std::nullopt);
}

}  // namespace
