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
#include "questions/credit.h"
#include "questions/question_bank.h"

namespace {

// A text that must be read, with the whole bank it gives. The name ends up in the test's name
// through the lambda at the end of the list, so it must be unique and made of letters, digits and
// underscores.
struct GoodCase {
  const char* name;
  BankFormat format;
  std::string text;
  QuestionBank expected;
};

class GoodBank : public ::testing::TestWithParam<GoodCase> {};

// Blanks at the ends are part of these texts in JSON. The answer names its option by exact text,
// so it has to be " 4" with the blank; "4" would match none of the three.
const Question kTwoPlusTwo(" What is 2+2? ", {"3", " 4", "5 "}, " 4");

// Options are expected in file order, with the right one repeated as the answer. In "Weighted?"
// both options start with '~', yet "full" is right because its weight is 100, while "penalty" at
// -50 is simply wrong. True/false questions come out as "True" and "False" in that order whatever
// the file calls them: the XML one with Yes at 0 and No at 100 gives "False". Answers in
// mid-sentence leave a gap of five underscores in the prompt, as in the Grant question.
INSTANTIATE_TEST_SUITE_P(
    Formats, GoodBank,
    ::testing::Values(
        GoodCase{"gift_every_marker",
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
                 {{"What colour: is the {sky}?", {"blue", "green=grass", "red ~ orange"}, "blue"},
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
        // Texts in HTML: a question's text is HTML with its line breaks kept
        // unless marked; an answer has its question's format unless marked.
        GoodCase{
            "gift_texts_in_html",
            BankFormat::gift,
            "Line one\nline <i>two</i> &amp;  more {=a&lt;b ~[plain]a&lt;b ~[html]x<br>y\n z}\n"
            "\n"
            "[html]<p dir=\"ltr\" style=\"text-align: left;\">Is it\nso?</p> {=<b>yes</b> ~no}\n"
            "\n"
            "[markdown]*as* <written> {=[markdown]**a** ~b}\n",
            {{"Line one\nline two & more", {"a<b", "a&lt;b", "x\ny z"}, "a<b"},
             {"Is it so?", {"yes", "no"}, "yes"},
             {"*as* <written>", {"**a**", "b"}, "**a**"}}},
        GoodCase{"gift_crlf_and_byte_order_mark",
                 BankFormat::gift,
                 "\xEF\xBB\xBF::Q1:: Caf\xC3\xA9?\r\n{\r\n=yes\r\n~no\r\n}\r\n\r\n"
                 "[plain]Line one\r\nline two{=a ~b}\r\n",
                 {{"Caf\xC3\xA9?", {"yes", "no"}, "yes"}, {"Line one\nline two", {"a", "b"}, "a"}}},
        // Moodle XML as the platform exports it: categories, CDATA, HTML and
        // its other formats, feedback and names not shown, a penalty a wrong
        // option, true/false in both its forms.
        GoodCase{
            "moodlexml_as_exported",
            BankFormat::moodlexml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<quiz>\n"
            "<!-- question: 0  -->\n"
            "  <question type=\"category\">\n"
            "    <category><text>$course$/top/Default</text></category>\n"
            "  </question>\n"
            "  <question type=\"multichoice\">\n"
            "    <name><text>Capital</text></name>\n"
            "    <questiontext format=\"html\">\n"
            "      <text><![CDATA[<p dir=\"ltr\">The <b>capital</b>&nbsp;of France?</p>"
            "<img src=\"@@PLUGINFILE@@/map.png\" alt=\"a map\">]]></text>\n"
            "      <file name=\"map.png\" path=\"/\" encoding=\"base64\">iVBORw0KGgo=</file>\n"
            "    </questiontext>\n"
            "    <generalfeedback format=\"html\"><text>See the map</text></generalfeedback>\n"
            "    <single>true</single>\n"
            "    <answer fraction=\"100\" format=\"html\">\n"
            "      <text>&lt;p&gt;Paris&lt;/p&gt;</text>\n"
            "      <feedback format=\"html\"><text>Right</text></feedback>\n"
            "    </answer>\n"
            "    <answer fraction=\"-33.33333\"><text>Lyon &amp; Nice</text></answer>\n"
            "    <answer fraction=\"0\" format=\"plain_text\"><text>&lt;b&gt;</text></answer>\n"
            "    <hint format=\"html\"><text>Think</text></hint>\n"
            "  </question>\n"
            "  <question type=\"truefalse\">\n"
            "    <questiontext format=\"moodle_auto_format\"><text>The sky\n"
            "is   blue.</text></questiontext>\n"
            "    <answer fraction=\"100\"><text>true</text></answer>\n"
            "    <answer fraction=\"0\"><text>false</text></answer>\n"
            "  </question>\n"
            "  <question type=\"truefalse\">\n"
            "    <questiontext format=\"plain_text\"><text> Old &lt;form&gt; "
            "</text></questiontext>\n"
            "    <answer fraction=\"0\"><text>Yes</text></answer>\n"
            "    <answer fraction=\"100\"><text>No</text></answer>\n"
            "  </question>\n"
            "</quiz>\n",
            {{"The capital of France?\n[image: a map]", {"Paris", "Lyon & Nice", "<b>"}, "Paris"},
             {"The sky\nis blue.", {"True", "False"}, "True"},
             {"Old <form>", {"True", "False"}, "False"}}},
        // Read as UTF-8 whatever the declaration says: the bytes were checked.
        // No <single>: the platform's import takes it as "true", one answer.
        GoodCase{
            "moodlexml_declaring_another_encoding",
            BankFormat::moodlexml,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><quiz><question type=\"multichoice\">"
            "<questiontext><text>Caf\xC3\xA9?</text></questiontext>"
            "<answer fraction=\"100\"><text>oui</text></answer>"
            "<answer fraction=\"0.0\"><text>non</text></answer></question></quiz>",
            {{"Caf\xC3\xA9?", {"oui", "non"}, "oui"}}},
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

// The comparison covers the entire bank, so a question too many, a changed order of options or a
// stray blank fails the case just as a wrong answer does. A BankError is not caught and fails it
// as well.
TEST_P(GoodBank, Reads) {
  EXPECT_EQ(read_bank_text(GetParam().text, GetParam().format), GetParam().expected);
}

// A text that must be refused, with the place and part of the message. Lines and columns start at
// 1, and columns count characters, not bytes: in "not_utf8" the bad byte follows "Caf", a two-byte
// letter and a blank, so it stands at column 6 although it is the seventh byte of its line.
struct BadCase {
  const char* name;
  BankFormat format;
  std::string text;
  TextPosition at;
  const char* message;  // a part of what is said
};

class BadBank : public ::testing::TestWithParam<BadCase> {};

std::string json_question(const std::string& prompt, const std::string& options,
                          const std::string& answer) {
  // The columns in the cases follow from this exact spacing. The prompt's value starts at the 12th
  // character of the object, and with the prompt p and the options "a", "b" the answer's value
  // starts at the 50th. Changing a blank here moves the expected places below.
  return R"({"prompt": ")" + prompt + R"(", "options": [)" + options + R"(], "answer": ")" +
         answer + R"("})";
}
// Puts 15 characters before the first question, which therefore starts at column 16. Its prompt's
// value is then at 15 + 12 = 27 and, with two one-letter options, its answer at 15 + 50 = 65, the
// columns given in "empty_prompt" and "answer_not_an_option".
std::string json_bank(const std::string& questions) {
  return R"({"questions": [)" + questions + "]}";
}

// Numbers the attributes because XML forbids the same name twice in one element; repeated names
// would be refused as malformed before the limit on their count could be seen. A count of 2 gives
// a0 and a1, each with a blank before it, so the result can be put straight after another
// attribute.
std::string many_attributes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
  return text;
}

std::string many_gift_questions(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Q {=a ~b}\n\n";
  return text;
}

// The expected place is that of the smallest part to blame. In GIFT, a wrong number of options
// points at the start of the question (1:1), two right options at the opening brace (1:3), an
// empty option at its own '~' (1:7), and partial credit at the weight after the marker (1:5). For
// XML, faults in the key of a true/false question point at the <question> tag, and those of a
// single option at its <answer>. When a case is added, count its column in characters from 1.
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
        // U+D800 encoded: a surrogate, which UTF-8 never holds.
        BadCase{"encoded_surrogate",
                BankFormat::aiken,
                "Which \xED\xA0\x80 one?\nA. a\nB. b\nANSWER: A\n",
                {1, 7},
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
                "a multiple-response question (more than one right answer), which this exam "
                "cannot show (--skip-unsupported leaves such questions out)"},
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
        BadCase{"gift_two_right_by_weight",
                BankFormat::gift,
                "Q {=A ~%100%B}\n",
                {1, 3},
                "more than one right answer"},
        BadCase{"gift_matching", BankFormat::gift, "Q {=a -> 1 =b -> 2}\n", {1, 3}, "matching"},
        BadCase{"gift_numerical", BankFormat::gift, "Q {#2:1}\n", {1, 3}, "numerical"},
        BadCase{"gift_essay", BankFormat::gift, "Q {}\n", {1, 3}, "essay"},
        BadCase{
            "moodlexml_multiple_response",
            BankFormat::moodlexml,
            "<quiz>\n  <question type=\"multichoice\"><single>false</single></question>\n</quiz>",
            {2, 3},
            "a multiple-response question, which this exam cannot show"},
        // The platform's rule for <single>: "false", "0" or empty is multiple
        // response, never a single answer.
        BadCase{"moodlexml_single_zero",
                BankFormat::moodlexml,
                "<quiz>\n  <question type=\"multichoice\"><single>0</single></question>\n</quiz>",
                {2, 3},
                "a multiple-response question"},
        BadCase{"moodlexml_single_empty",
                BankFormat::moodlexml,
                "<quiz>\n  <question type=\"multichoice\"><single></single></question>\n</quiz>",
                {2, 3},
                "a multiple-response question"},
        BadCase{"moodlexml_crowded_element",
                BankFormat::moodlexml,
                "<quiz>\n<question type=\"truefalse\"" + many_attributes(200000) + "/></quiz>",
                {2, 1},
                "more than 100 attributes"},
        BadCase{"moodlexml_true_false_with_no_key",
                BankFormat::moodlexml,
                "<quiz><question type=\"truefalse\"><questiontext><text>Q</text></questiontext>\n"
                "<answer fraction=\"0\"><text>true</text></answer>"
                "<answer fraction=\"0\"><text>false</text></answer></question></quiz>",
                {1, 7},
                "no answer at full credit"},
        BadCase{"moodlexml_true_false_with_two_keys",
                BankFormat::moodlexml,
                "<quiz><question type=\"truefalse\"><questiontext><text>Q</text></questiontext>\n"
                "<answer fraction=\"100\"><text>true</text></answer>"
                "<answer fraction=\"100\"><text>false</text></answer></question></quiz>",
                {1, 7},
                "both answers at full credit"},
        BadCase{"moodlexml_partial_credit",
                BankFormat::moodlexml,
                "<quiz><question type=\"multichoice\"><questiontext><text>Q</text></questiontext>\n"
                "<answer fraction=\"50\"><text>a</text></answer>"
                "<answer fraction=\"50\"><text>b</text></answer></question></quiz>",
                {2, 1},
                "a multiple-response question (partial credit such as 50%)"},
        BadCase{"moodlexml_two_right_answers",
                BankFormat::moodlexml,
                "<quiz><question type=\"multichoice\"><questiontext><text>Q</text></questiontext>"
                "<answer fraction=\"100\"><text>a</text></answer>"
                "<answer fraction=\"100\"><text>b</text></answer></question></quiz>",
                {1, 7},
                "more than one right answer"},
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
        BadCase{"moodlexml_malformed",
                BankFormat::moodlexml,
                "<quiz>\n  <question type=\"truefalse\">\n    "
                "<questiontext><text>Q</text></questiontex>\n",
                {3, 47},
                "malformed XML: Opening and ending tag mismatch"},
        // A document type is where entities would be declared: an external
        // file, or one that expands a billion times. None is ever read.
        BadCase{
            "moodlexml_external_entity",
            BankFormat::moodlexml,
            "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY secret SYSTEM \"/etc/passwd\">]>\n"
            "<quiz><question type=\"essay\"><questiontext><text>&secret;</text></questiontext>"
            "</question></quiz>",
            {2, 1},
            "a document type (<!DOCTYPE ...>), which a question bank has no use for"},
        BadCase{"moodlexml_billion_laughs",
                BankFormat::moodlexml,
                "<!DOCTYPE quiz [<!ENTITY a \"lol\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
                "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                "]><quiz>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</quiz>",
                {1, 1},
                "a document type"},
        BadCase{"moodlexml_undeclared_entity",
                BankFormat::moodlexml,
                "<quiz><question type=\"truefalse\"><questiontext><text>&nbsp;</text>",
                {1, 60},  // just past the reference
                "malformed XML: Entity 'nbsp' not defined"},
        BadCase{"moodlexml_empty_file",
                BankFormat::moodlexml,
                "\n",
                {2, 1},
                "malformed XML: the file is empty"},
        BadCase{"moodlexml_not_a_quiz",
                BankFormat::moodlexml,
                "<?xml version=\"1.0\"?>\n<questions/>",
                {2, 1},
                "the document's element is <questions>; a Moodle XML bank is a <quiz>"},
        BadCase{"moodlexml_question_without_type",
                BankFormat::moodlexml,
                "<quiz> <question/></quiz>",
                {1, 8},
                "a <question> with no type"},
        BadCase{"moodlexml_fraction_not_a_number",
                BankFormat::moodlexml,
                "<quiz><question type=\"multichoice\"><answer fraction=\"1e2\"/></question></quiz>",
                {1, 36},
                "the answer's fraction is not a number"},
        BadCase{"moodlexml_empty_option",
                BankFormat::moodlexml,
                "<quiz><question type=\"multichoice\"><questiontext><text>Q</text></questiontext>"
                "<answer fraction=\"100\"><text>a</text></answer>"
                "<answer fraction=\"0\"><text><![CDATA[<p>&nbsp;</p>]]></text></answer>"
                "</question></quiz>",
                {1, 125},
                "empty option"},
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

// Passes just when a BankError is thrown with the right words and place. An exception of another
// type is not caught and fails the case, so a library's own error may not leak out of the reader.
TEST_P(BadBank, IsRefusedWithItsPlace) {
  try {
    read_bank_text(GetParam().text, GetParam().format);
    // Reached when the text was read after all; FAIL also leaves the test, as there is no error to
    // examine.
    FAIL() << "accepted";
  } catch (const BankError& e) {
    // Looks for a part of the message, so wording around it may change freely. The whole message
    // is printed on a mismatch, here and for the line and column, which are compared apart to show
    // which of them is off.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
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
  // Everything at its limit at once: "Q " and 3,998 letters make a prompt of 4,000 characters, the
  // blank before the brace not being counted, and the last option has 4,000 too. The questions add
  // up to 1 + 998 + 1 = 1,000.
  text = "Q " + std::string(3998, 'x') + " {=a ~b}\n\n" + many_gift_questions(998) +
         "\xC3\xA9 {=a ~" + std::string(4000, 'y') + "}\n";
  EXPECT_EQ(read_bank_text(text, BankFormat::gift).size(), 1000U);
}

// Places are worked out only for a fault: a bank on one long line must not
// cost a pass over that line for each of its texts.
TEST(BankLimits, AWholeBankOnOneLineOfSixteenMebibytesIsRead) {
  // Builds about 16.06 million bytes: 1,000 questions of at most 56 characters, each followed by
  // 16,000 blanks, with the commas between them. That stays below the 16,777,216 allowed to a
  // file.
  std::string text = R"({"questions": [)";
  for (int i = 0; i < 1000; ++i) {
    // JSON takes no comma before the first element or after the last, so it is written ahead of
    // each question except the first.
    if (i > 0) text += ',';
    text += R"({"prompt": "p)" + std::to_string(i) + R"(", "options": ["a", "b"], "answer": "b"})";
    // Blanks between elements mean nothing in JSON, so they lengthen the line without touching the
    // limit on a text's length. They also put the later questions millions of characters from the
    // line's start, where working out a column for each text would be slow enough to notice.
    text += std::string(16000, ' ');
  }
  text += "]}";
  // Guards the test's own input: if the questions or the padding grow, this stops with the size as
  // the reason before the reader is called.
  ASSERT_LE(text.size(), 16U * 1024 * 1024);
  ASSERT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(read_bank_text(text, BankFormat::json).size(), 1000U);
}

// Gives each test a folder of its own for real files, since read_bank_file takes a path where
// read_bank_text takes the bytes.
class BankFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs of the program apart and the test's name keeps the tests of
    // one run apart, so they can run side by side without sharing files.
    folder = std::filesystem::temp_directory_path() /
             ("quiz-bank-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  // Also runs after a failed ASSERT in the test's body, so the folder does not stay behind then.
  // The FIFO is removed with the rest, as removing it does not open it.
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Gives back the full path, ready for read_bank_file. An existing file of the same name is
  // replaced, which lets a loop reuse one name for its cases.
  std::string write(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    // Binary mode stores the line ends and odd bytes as given. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before a reader opens the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Turns a refusal into its message so that the cases can be a plain table. A file that is read
  // gives "accepted", which contains none of the messages looked for and so fails the comparison.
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
  // A pipe that no one writes to: opening it for reading in the ordinary blocking way would wait
  // forever, so a reader that did so would hang this test instead of failing it.
  const std::string fifo = folder / "fifo.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = write("big.json", "");
  // One byte over the limit, 16,777,217 in all. Setting the length spares the test from writing
  // that much, and the contents do not matter because the size alone must be refused.
  std::filesystem::resize_file(big, 16 * 1024 * 1024 + 1);
  // Has to exist as an ordinary file, because the second case uses it as though it were a folder;
  // without it the system would answer "No such file or directory" there too.
  const std::string plain = write("plain.json", "{}");

  // Each path fails at a different step: opening, the kind of file, the size, and reading. The
  // last one relies on Linux, where a process may open its own memory as a file but gets an error
  // on reading at address 0, even as root.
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
    // The second call, after the <<, runs only when the comparison has failed, to show what was
    // said instead.
    EXPECT_NE(refusal(path).find(message), std::string::npos) << refusal(path);
  }
}

TEST_F(BankFileTest, AFileOfExactlySixteenMebibytesIsRead) {
  std::string text = R"({"questions": [{"prompt": "p", "options": ["a", "b"], "answer": "a"}]})";
  // Fills the file with blanks after the closing brace to 16,777,216 bytes, which JSON ignores.
  // Together with the file one byte longer that is refused above, this pins the limit as
  // inclusive.
  text.resize(16 * 1024 * 1024, ' ');
  EXPECT_EQ(read_bank_file(write("full.json", text), BankFormat::json).size(), 1U);
}

// Every kind of question the exam cannot show, with the kind it is named.
const std::pair<const char*, const char*> kMoodleKinds[] = {
    {"essay", "an essay question"},
    {"shortanswer", "a short-answer question"},
    {"numerical", "a numerical question"},
    {"matching", "a matching question"},
    {"randomsamatch", "a matching question"},
    {"description", "a description (text with no answers)"},
    {"multianswer", "a cloze question (embedded answers)"},
    {"ddwtos", "a drag-and-drop question"},
    {"ddimageortext", "a drag-and-drop question"},
    {"ddmarker", "a drag-and-drop question"},
    {"gapselect", "a select-missing-words question"},
    {"calculated", "a calculated question"},
    {"calculatedsimple", "a calculated question"},
    {"calculatedmulti", "a calculated question"},
    {"ordering", "an ordering question"},
    {"random", "a random question"},
    {"myplugin_x", "a question of type \"myplugin_x\""},
    {"bad\ttype", "a question of an unknown type"},
};

// One question on one line, ended by a line break, so a test can work out line numbers by counting
// questions. The prompt is put in unescaped and must therefore be valid XML already. The same two
// answers serve every type: multichoice shows them as "yes" and "no", while truefalse shows "True"
// and "False" with the first one right.
std::string moodle_question(const std::string& type, const std::string& prompt) {
  return "<question type=\"" + type + "\"><questiontext format=\"html\"><text>" + prompt +
         "</text></questiontext><answer fraction=\"100\"><text>yes</text></answer>"
         "<answer fraction=\"0\"><text>no</text></answer></question>\n";
}

TEST_F(BankFileTest, AMixedMoodleBankShowsWhatItCanWithSkipUnsupported) {
  std::string text = "<quiz>\n" + moodle_question("multichoice", "First?");
  for (const auto& [type, kind] : kMoodleKinds) text += moodle_question(type, "Other");
  text += "<question type=\"multichoice\"><single>false</single></question>\n" +
          moodle_question("truefalse", "Last?") + "</quiz>\n";
  const std::string path = write("mixed.xml", text);

  // The last flag is what --skip-unsupported sets. With it the reader returns the questions it can
  // show and, beside them, a list of those it left out, in file order.
  const CheckedBank checked = read_bank_file(path, {BankFormat::moodlexml, true, true});
  EXPECT_EQ(checked.bank,
            (QuestionBank{{"First?", {"yes", "no"}, "yes"}, {"Last?", {"True", "False"}, "True"}}));
  // ASSERT, because the loop below indexes the list by position and back() needs an entry. The one
  // beyond kMoodleKinds is the multiple-response question, left out for its <single> and not for
  // its type.
  ASSERT_EQ(checked.skipped.size(), std::size(kMoodleKinds) + 1);
  for (std::size_t i = 0; i < std::size(kMoodleKinds); ++i) {
    EXPECT_EQ(checked.skipped[i].kind, kMoodleKinds[i].second);
    EXPECT_EQ(checked.skipped[i].at, (TextPosition{static_cast<int>(i) + 3, 1}));
  }
  EXPECT_EQ(checked.skipped.back().kind, "a multiple-response question");

  try {
    read_bank_file(path, {BankFormat::moodlexml, true, false});
    FAIL() << "read without --skip-unsupported";
  } catch (const BankError& e) {
    EXPECT_EQ(e.at(), (TextPosition{3, 1}));
    // Compared in full, unlike the table of refusals, because this message is the same kind text
    // as in the skipped list with the advice about the option added.
    EXPECT_STREQ(e.what(),
                 "an essay question, which this exam cannot show (--skip-unsupported leaves "
                 "such questions out)");
  }
}

TEST_F(BankFileTest, AMixedGiftBankShowsWhatItCanWithSkipUnsupported) {
  // A blank line after each question puts them on the odd lines from 1 to 17. "Short?" and "Two
  // right?" differ by a single '~': with none at all the question is a short answer, and with one
  // beside two '=' it is a multiple response.
  const std::string path = write("mixed.txt",
                                 "Essay? {}\n\n"
                                 "Shown? {=yes ~no}\n\n"
                                 "Number? {#3:1}\n\n"
                                 "Short? {=word =other}\n\n"
                                 "Match {=a -> 1 =b -> 2 =c -> 3}\n\n"
                                 "Just a description.\n\n"
                                 "Several? {~%50%a ~%50%b ~%-100%c}\n\n"
                                 "Two right? {=a =b ~c}\n\n"
                                 "Also shown? {T}\n");
  // A .txt told by its name, holding GIFT braces, is GIFT.
  const CheckedBank checked = read_bank_file(path, {BankFormat::aiken, true, true});
  EXPECT_EQ(checked.bank, (QuestionBank{{"Shown?", {"yes", "no"}, "yes"},
                                        {"Also shown?", {"True", "False"}, "True"}}));
  // The column is the opening brace for a question judged by its answers as a whole, such as 8
  // after "Essay? ". It is the weight itself for partial credit, at 12 in "Several? {~%50%a", and
  // 1 for the description, which has no brace to point at.
  const std::vector<std::pair<TextPosition, std::string>> expected = {
      {{1, 8}, "an essay question"},
      {{5, 9}, "a numerical question"},
      {{7, 8}, "a short-answer question (no wrong options)"},
      {{9, 7}, "a matching question"},
      {{11, 1}, "a text with no answers in { }"},
      {{13, 12}, "a multiple-response question (partial credit such as %50%)"},
      {{15, 12}, "a multiple-response question (more than one right answer)"},
  };
  // Must hold before the loop, which would otherwise read past the end of a shorter list.
  ASSERT_EQ(checked.skipped.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(checked.skipped[i].at, expected[i].first) << expected[i].second;
    EXPECT_EQ(checked.skipped[i].kind, expected[i].second);
  }
}

// A faulty question of a mixed export (its key repeated as a wrong option,
// an empty option written as '~#00ff00', where '#' starts feedback) is
// skipped with its place and reason, the rest read; a broken file is not.
TEST_F(BankFileTest, SkippingPassesOverAFaultyQuestionNeverABrokenFile) {
  const CheckedBank read = read_bank_file(write("faulty.gift",
                                                "Q1 {=a ~b}\n\nQ2 {=a ~a}\n\nQ3 {=c ~#00ff00}\n\n"
                                                "Q4 {=x ~y}\n"),
                                          {BankFormat::gift, false, true});
  EXPECT_EQ(read.bank, (QuestionBank{{"Q1", {"a", "b"}, "a"}, {"Q4", {"x", "y"}, "x"}}));
  ASSERT_EQ(read.skipped.size(), 2u);
  EXPECT_EQ(read.skipped[0].at, (TextPosition{3, 8}));
  EXPECT_EQ(read.skipped[0].kind, "option 2 is the same as option 1");
  EXPECT_EQ(read.skipped[1].at.line, 5);
  EXPECT_EQ(read.skipped[1].kind, "empty option");
  // The same holds for XML: an element that is well formed but lacks its type costs that question
  // alone, and the true/false question on the next line is still read.
  const CheckedBank moodle = read_bank_file(
      write("typeless.xml",
            "<quiz>\n<question/>\n<question type=\"truefalse\"><questiontext><text>Q</text>"
            "</questiontext><answer fraction=\"100\"><text>true</text></answer>"
            "<answer fraction=\"0\"><text>false</text></answer></question></quiz>"),
      {BankFormat::moodlexml, false, true});
  EXPECT_EQ(moodle.bank.size(), 1u);
  ASSERT_EQ(moodle.skipped.size(), 1u);
  EXPECT_EQ(moodle.skipped[0].at, (TextPosition{2, 1}));
  EXPECT_EQ(moodle.skipped[0].kind, "a <question> with no type");

  // Each text is refused although skipping is on. A missing brace or a bad byte leaves it
  // uncertain where questions end, even with a question before it that could have been skipped. In
  // the last two nothing would remain to show, and the count covers both sorts of skipping: 2 for
  // an essay and a numerical question, and 2 again for an essay and one with equal options.
  const std::pair<std::string, std::string> cases[] = {
      {"Essay {}\n\nQ {=a ~b\n", "the '{' has no closing '}'"},
      {"Caf\xE9 {}\n", "not valid UTF-8"},
      {"Essay {}\n\nNumber {#1}\n", "no questions this exam can show (2 skipped)"},
      {"Essay {}\n\nQ {=a ~a}\n", "no questions this exam can show (2 skipped)"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      // Each pass overwrites the same file, so no text of the previous case is left in it.
      read_bank_file(write("bank.gift", text), {BankFormat::gift, false, true});
      // Unlike FAIL, this records the failure and carries on, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const BankError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// What GIFT and Aiken cannot carry: blanks at either end of a text.
QuestionBank without_outer_blanks(QuestionBank bank) {
  // Takes off spaces alone; tabs and line breaks at the ends stay. A text of nothing but spaces
  // becomes empty in the first step, and the second is still valid then: npos + 1 wraps to 0, and
  // erasing from 0 in an empty string does nothing.
  const auto trim = [](std::string& text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
  };
  for (auto& q : bank) {
    trim(q.prompt);
    // The answer has to be trimmed along with the options, since it is matched to one by its exact
    // text: " 4" left as it is would no longer be found among "3", "4" and "5".
    trim(q.answer);
    for (auto& option : q.options) trim(option);
  }
  return bank;
}

// JSON is the format that carries a bank without loss, outer blanks included, so the bank read
// back is compared with the original itself and not with a trimmed copy.
TEST(BankRoundTrip, TheBuiltInBankThroughJsonIsTheSameExam) {
  const QuestionBank built_in = make_question_bank();
  const std::string json = write_bank(built_in, BankFormat::json);
  const QuestionBank back = read_bank_text(json, BankFormat::json);
  EXPECT_EQ(back, built_in);
  // The canonical text must agree too, so that a bank saved as JSON and read again still counts as
  // the same exam.
  EXPECT_EQ(canonical_bank_text(back), canonical_bank_text(built_in));
  // Writing a second time must give the same bytes, so a file that is read and saved again does
  // not change.
  EXPECT_EQ(write_bank(back, BankFormat::json), json);
}

TEST(BankRoundTrip, GiftAikenAndMoodleXmlCarryAllButOuterBlanks) {
  const QuestionBank built_in = make_question_bank();
  for (const BankFormat format : {BankFormat::gift, BankFormat::aiken, BankFormat::moodlexml}) {
    // Written and read in the same format, then compared with a copy that lost its outer blanks
    // and nothing else. Blanks inside a text, line breaks and the order of the options must
    // therefore survive in all three.
    EXPECT_EQ(read_bank_text(write_bank(built_in, format), format), without_outer_blanks(built_in));
  }
}

// An answer's weight gives full credit at exactly 100 percent, however
// written; above or below it is partial, and nothing or less is none.
TEST(AnswerWeight, FullCreditIsExactlyAHundred) {
  // The weights are texts, and these are chosen to catch shortcuts. "0100" and "100.000" would
  // fail a comparison of strings, "1000" would pass a test of the first three characters, and
  // "99.9999" would become full if it were rounded. A small negative such as "-0.5" is none, not
  // partial.
  const std::pair<const char*, Credit> cases[] = {
      {"100", Credit::kFull},      {"100.000", Credit::kFull},    {"0100", Credit::kFull},
      {"100.5", Credit::kPartial}, {"99.9999", Credit::kPartial}, {"1000", Credit::kPartial},
      {"50", Credit::kPartial},    {"0", Credit::kNone},          {"0.0", Credit::kNone},
      {"-100", Credit::kNone},     {"-0.5", Credit::kNone},
  };
  for (const auto& [weight, credit] : cases) EXPECT_EQ(credit_of(weight), credit) << weight;
}

TEST(BankRoundTrip, GiftKeepsItsSpecialCharactersAndBeginnings) {
  // Each text holds something that means something else in GIFT if written as it stands. "%0%h"
  // would be read as the text "h" with a weight of 0, and "[plain]l" as "l" with a format. The
  // first prompt has a backslash with an n directly before a real line break, and the two must
  // stay distinct. "x  y" would shrink to "x y" as HTML, so it needs a format marker.
  const QuestionBank bank = {
      {"[html] ~=#{}:\\ // \\n\nsecond line",
       {"=a", "~b", "#c", "{d}", "e\\", "50% f", "%g"},
       "#c"},
      // Beginnings the reader takes for a weight or a format marker.
      {"Marked", {"%0%h", "%-5%i", "%100%j", "[moodle]k", "[plain]l"}, "%100%j"},
      {"-> ::T:: x", {"a -> b", "True"}, "a -> b"},
      {"Only these", {"True", "False"}, "False"},
      // A blank line ends a question in the file: kept inside one as \n.
      {"First paragraph.\n\nSecond paragraph?", {"one\n\ntwo", "three"}, "three"},
      // Texts that would change if read as HTML, the platform's default.
      {"a <b>bold</b> &amp; c", {"x", "y"}, "x"},
      {"Q",
       {"x  y", "<p>p</p>", "&nbsp;", "tab\there",
        "no\xC2\xA0"
        "break"},
       "x  y"},
  };
  // The entire bank is compared, so an escape that is written but not undone in reading shows up
  // as an extra backslash.
  EXPECT_EQ(read_bank_text(write_bank(bank, BankFormat::gift), BankFormat::gift), bank);
}

TEST(BankRoundTrip, MoodleXmlKeepsWhatXmlEscapesAndRefusesWhatItCannotHold) {
  // "]]>" ends a CDATA section, so a text that contains it cannot simply be wrapped in one. XML
  // readers also turn a carriage return with a line feed into a line feed alone, so "a\r\nb"
  // survives only if the return is written as a character reference.
  const QuestionBank bank = {
      {"<![CDATA[ & ]]> <b>", {"a\r\nb", "\"quoted\" 'x'", "]]>", "\xC3\xA9\tx"}, "]]>"},
      {"Multi\nline", {"True", "False"}, "True"},
  };
  const std::string xml = write_bank(bank, BankFormat::moodlexml);
  EXPECT_EQ(read_bank_text(xml, BankFormat::moodlexml), bank);
  // The reader refuses any document type, so a file written with one could not be read back.
  EXPECT_EQ(xml.find("<!DOCTYPE"), std::string::npos);
  // A bell, U+FFFE and U+FFFF are outside the characters of XML 1.0, where even a reference to
  // them is malformed. The writer has to throw, as no spelling of them would give a file that can
  // be read. The question is sound apart from that one option.
  for (const std::string bad : {"bell\a", "\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
    EXPECT_THROW(write_bank({{"Q", {"a", bad}, "a"}}, BankFormat::moodlexml), std::invalid_argument)
        << bad;
  }
}

TEST(BankFormatNames, FromTheNameOrTheExtension) {
  EXPECT_EQ(bank_format_of_path("exam.gift"), BankFormat::gift);
  // The extension counts in any mixture of capitals, and the dot in the folder's name does not
  // disturb it. A .txt is taken for Aiken.
  EXPECT_EQ(bank_format_of_path("/a.b/EXAM.TXT"), BankFormat::aiken);
  EXPECT_EQ(bank_format_of_path("x.json"), BankFormat::json);
  EXPECT_EQ(bank_format_of_path("moodle-export.XML"), BankFormat::moodlexml);
  EXPECT_EQ(bank_format_named("moodlexml"), BankFormat::moodlexml);
  // The dot belongs to the folder here and the file itself has no extension. A name that merely
  // begins with a dot, as in the next check, has none either. Both give nullopt instead of a
  // default, which leaves the choice to the caller.
  EXPECT_EQ(bank_format_of_path("x.json/exam"), std::nullopt);
  EXPECT_EQ(bank_format_of_path(".json"), std::nullopt);
  EXPECT_EQ(bank_format_of_path("exam.csv"), std::nullopt);
  EXPECT_EQ(bank_format_named("aiken"), BankFormat::aiken);
  // Format names, unlike extensions, must be in small letters.
  EXPECT_EQ(bank_format_named("GIFT"), std::nullopt);
}

}  // namespace
