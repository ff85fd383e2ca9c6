/*
 * Turns command-line words into an Options value and checks either the fields that come out or the
 * exact text of the UsageError thrown. The tests go through the local parse helper, which supplies
 * the program name, and the larger ones walk a table pairing words with the result expected. What
 * the words alone decide is settled while parsing; the bank's size, and a seed with no order to
 * replay, are settled afterwards by check_against_bank on the parsed value.
 */
#include "exam/options.h"

#include <gtest/gtest.h>

namespace {

Options parse(std::vector<std::string> words) {
  // The program name takes the first place, as in argv, where the parser does not count it as an
  // argument. The words are a copy, so the caller's table row is left as it was.
  words.insert(words.begin(), "quiz");
  return parse_options(words);
}

}  // namespace

TEST(Options, NoneIsTheExamAsItStands) {
  const Options o = parse({});
  EXPECT_FALSE(o.help || o.version);
  EXPECT_FALSE(o.record || o.candidate || o.export_results || o.init_store);
}

TEST(Options, LongOptionsWithTheirValues) {
  // A value may be the next word or follow an equals sign. The blank in the name survives because
  // the words arrive already split.
  const Options o = parse({"--record", "results.sqlite", "--candidate=Ada Lovelace"});
  EXPECT_EQ(o.record, "results.sqlite");
  EXPECT_EQ(o.candidate, "Ada Lovelace");
  EXPECT_EQ(parse({"--export-results", "service=exams"}).export_results, "service=exams");
  EXPECT_EQ(parse({"--init-store=x.sqlite"}).init_store, "x.sqlite");
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
  // A shortened long option is taken when its beginning fits one name: --rec can be --record, but
  // not --report or --read-aloud.
  EXPECT_EQ(parse({"--rec", "abbreviated.sqlite"}).record, "abbreviated.sqlite");
  // Names are counted in characters, not bytes; marks of any script are fine.
  std::string long_name;
  // Each of these characters takes three bytes in UTF-8, so the name is 600 bytes long and would
  // be refused if the limit of 200 counted bytes.
  for (int i = 0; i < 200; ++i) long_name += "李";
  for (const std::string& name : {std::string(200, 'a'), long_name, std::string("Zoë Ørsted")}) {
    EXPECT_EQ(parse({"--candidate", name}).candidate, name);
  }
  // Both ends of the range are allowed; the table of bad command lines holds their neighbours, 0
  // and 601.
  for (const int minutes : {1, 40, 600}) {
    EXPECT_EQ(parse({"--time-limit", std::to_string(minutes)}).time_limit, minutes);
  }
  for (const int percent : {100, 150, 400}) {
    EXPECT_EQ(parse({"--zoom", std::to_string(percent)}).zoom, percent);
  }
  EXPECT_TRUE(parse({"--read-aloud"}).read_aloud);
  // --output is accepted here because --report stands beside it; alone it is refused.
  const Options report = parse({"--report", "service=exams", "--output", "r.json"});
  EXPECT_EQ(report.report, "service=exams");
  EXPECT_EQ(report.output, "r.json");
}

// Two people, or two desks, are never told apart by what cannot be seen:
// blanks around a name go, runs of spaces become one, and characters that
// make one name pass for another are refused. Joiners are spelling.
TEST(Options, APersonsOrADesksNameCannotPassForAnother) {
  // One text serves all the refused characters, so the message does not tell which of them was
  // found.
  const char* const look_alike =
      "the name holds an invisible character, a direction control or a no-break space";
  // The last two names hold U+200C and U+200D and must come back byte for byte, while U+200B, just
  // as invisible, is refused. A filter that dropped all zero-width characters would fail on them.
  const struct {
    std::string given;
    std::optional<std::string> kept;  // none: refused with look_alike
  } cases[] = {
      {"  Ada   Lovelace ", "Ada Lovelace"},
      {"Ada\u00A0Lovelace", std::nullopt},   // no-break space
      {"Ada Lovelace\u202F", std::nullopt},  // narrow no-break space
      {"Ada\u200BLovelace", std::nullopt},   // zero-width space
      {"\uFEFFAda", std::nullopt},           // byte order mark
      {"Ada\u00ADLovelace", std::nullopt},   // soft hyphen
      {"\u202EecalevoL adA", std::nullopt},  // right-to-left override
      {"Ada \u2066x\u2069", std::nullopt},   // isolates
      {"Ada\u200FLovelace", std::nullopt},   // right-to-left mark
      {"\u0645\u06CC\u200C\u0631\u0636\u0627", "\u0645\u06CC\u200C\u0631\u0636\u0627"},
      {"\u0915\u094D\u200D\u0937", "\u0915\u094D\u200D\u0937"},
  };
  for (const auto& c : cases) {
    // A desk's name follows the same rules as a candidate's, so each case runs through both
    // options.
    for (const char* option : {"--candidate", "--desk"}) {
      SCOPED_TRACE(std::string(option) + " " + c.given);
      if (c.kept) {
        const Options o = parse({option, c.given});
        // The comparison is made through std::string because two plain char pointers would compare
        // addresses, not letters.
        EXPECT_EQ(option == std::string("--desk") ? o.desk : o.candidate, c.kept);
      } else {
        try {
          parse({option, c.given});
          // Reached only if parse returns. It records the failure without throwing, so the
          // remaining cases still run.
          ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
          EXPECT_EQ(e.what(), "option '" + std::string(option) + "': " + look_alike);
        }
      }
    }
  }
}

TEST(Options, BadCommandLinesNameTheirFault) {
  // Numbers are tried just outside their ranges and in forms a lenient reader would take: 0040 and
  // +5 are refused although 40 and 5 are in range. A draw of 1001 fails before any bank is known.
  // The seed ending in 616 is 2 to the power 64, one more than an unsigned 64-bit number holds.
  const struct {
    std::vector<std::string> words;
    // The whole message is compared, so a change of wording in the parser has to be made here too.
    const char* message;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--record"}, "option '--record' needs a value"},
      {{"--record="}, "option '--record' needs a value"},
      {{"--export-results="}, "option '--export-results' needs a value"},
      {{"--candidate", " \t"}, "option '--candidate': the name is blank"},
      {{"--candidate", "Bad\xffName"}, "option '--candidate': the name is not valid UTF-8 text"},
      {{"--candidate", "Tab\there"},
       "option '--candidate': the name holds a control character or a line break"},
      {{"--candidate", "C1 \u0085 next line"},
       "option '--candidate': the name holds a control character or a line break"},
      {{"--candidate", std::string(201, 'a')},
       "option '--candidate': the name is longer than 200 characters"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"results.sqlite"}, "unexpected argument 'results.sqlite'"},
      {{"--time-limit", "0"}, "option '--time-limit' needs whole minutes from 1 to 600, not '0'"},
      {{"--time-limit", "601"},
       "option '--time-limit' needs whole minutes from 1 to 600, not '601'"},
      {{"--time-limit", "1.5"},
       "option '--time-limit' needs whole minutes from 1 to 600, not '1.5'"},
      {{"--time-limit", "-5"}, "option '--time-limit' needs whole minutes from 1 to 600, not '-5'"},
      {{"--time-limit", "forty"},
       "option '--time-limit' needs whole minutes from 1 to 600, not 'forty'"},
      {{"--time-limit", "0040"},
       "option '--time-limit' needs whole minutes from 1 to 600, not '0040'"},
      {{"--zoom", "99"}, "option '--zoom' needs a percentage from 100 to 400, not '99'"},
      {{"--zoom", "401"}, "option '--zoom' needs a percentage from 100 to 400, not '401'"},
      {{"--zoom", "150%"}, "option '--zoom' needs a percentage from 100 to 400, not '150%'"},
      {{"--output", "report.html"}, "option '--output' needs '--report'"},
      {{"--read-aloud=yes"}, "unknown option '--read-aloud=yes'"},
      {{"--shuffle", "answers"},
       "option '--shuffle' needs questions, options or both, not 'answers'"},
      {{"--draw", "0"},
       "option '--draw' needs a number of questions from 1 to the bank's, not '0'"},
      {{"--draw", "1001"},
       "option '--draw' needs a number of questions from 1 to the bank's, not '1001'"},
      {{"--draw", "+5"},
       "option '--draw' needs a number of questions from 1 to the bank's, not '+5'"},
      {{"--seed", "18446744073709551616"},
       "option '--seed' needs a number from 0 to 18446744073709551615, not '18446744073709551616'"},
      {{"--seed", "-1"}, "option '--seed' needs a number from 0 to 18446744073709551615, not '-1'"},
      {{"--pass-mark", "100.01"},
       "option '--pass-mark' needs a percentage from 0 to 100 with at most two decimals, not "
       "'100.01'"},
      {{"--pass-mark", "80%"},
       "option '--pass-mark' needs a percentage from 0 to 100 with at most two decimals, not "
       "'80%'"},
  };
  for (const auto& c : cases) {
    try {
      parse(c.words);
      // The first word labels the failure, so a case needs at least one word.
      ADD_FAILURE() << "accepted " << c.words[0];
    } catch (const UsageError& e) {
      // Compares the characters; EXPECT_EQ on two char pointers would compare only their
      // addresses.
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// What the options ask together, once the bank is known.
TEST(Options, ADrawNoLargerThanTheBankAndASeedOnlyWithAnOrder) {
  // Drawing the whole bank is allowed: 30 of 30 is the upper end of the range.
  EXPECT_NO_THROW(check_against_bank(parse({"--draw", "30"}), 30));
  EXPECT_NO_THROW(check_against_bank(parse({"--shuffle", "both", "--seed", "0"}), 30));
  // Both lines parse without fault. 31 is too many only for a bank of 30, which is why this
  // message names the 30 and the parser's own does not.
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--draw", "31"},
       "option '--draw' needs a number of questions from 1 to the bank's 30, not '31'"},
      {{"--seed", "7"}, "option '--seed' needs '--shuffle' or '--draw', whose order it replays"},
  };
  for (const auto& c : cases) {
    try {
      // Parsing happens inside the same try, so a UsageError thrown too early would be caught as
      // well; only the message shows which of the two steps refused.
      check_against_bank(parse(c.words), 30);
      ADD_FAILURE() << "accepted " << c.words[0];
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  const Options all = parse({"--shuffle", "options", "--draw", "5", "--seed",
                             "18446744073709551615", "--pass-mark", "66.67"});
  EXPECT_EQ(all.shuffle, Shuffle::kOptions);
  EXPECT_EQ(all.draw, 5);
  // The largest seed there is must come through whole; a signed or floating-point step on the way
  // would spoil it.
  EXPECT_EQ(all.seed, 18446744073709551615ULL);
  // The mark is held as whole hundredths of a percent, so 66.67 becomes 6667 with no rounding.
  EXPECT_EQ(all.pass_mark->hundredths, 6667);
}
