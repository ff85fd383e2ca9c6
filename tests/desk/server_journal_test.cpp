// The journal of a sitting of an exam from the server lies in the
// candidate's account: read back, only what this program writes is taken,
// and a last line cut short by a crash is the one call never sent.
#include "desk/server_journal.h"

#include <gtest/gtest.h>

namespace {

// Builds journal texts line by line, a heading and then one JSON call a line, and gives them to
// ServerJournal::parse together with the id the journal should belong to. The first test checks
// what is read from good journals, the second that each of a table of bad ones is refused as a
// whole. The constants build on one another, so their order in the file matters.
const std::string kId = "6f1e1a4e-0000-4000-8000-00000000000f";
const std::string kHeading =
    R"({"attempt_id":")" + kId +
    R"(","candidate":"Ada","exam":"Fire safety 2027","target":"dbname=exams"})";
// Position and sequence number are put in quotes here, but the option goes in as it is: the caller
// passes quoted text, null or a bare number to make good and bad calls alike.
std::string choice(const std::string& position, const std::string& option, const std::string& seq,
                   const std::string& id = kId) {
  return R"({"arguments":[")" + id + R"(",")" + position + R"(",)" + option + R"(,")" + seq +
         R"("],"function":"choice"})";
}
const std::string kSubmit = R"({"arguments":[")" + kId + R"(","false"],"function":"submit"})";

TEST(ServerJournal, AJournalAsWrittenIsReadWithItsCallsInOrder) {
  const auto read = ServerJournal::parse(kHeading + "\n" + choice("0", "\"1\"", "1") + "\n" +
                                             choice("1", "null", "2") + "\n" + kSubmit + "\n",
                                         kId);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->heading.candidate, "Ada");
  EXPECT_EQ(read->heading.exam, "Fire safety 2027");
  ASSERT_EQ(read->calls.size(), 3u);
  // A question confirmed with nothing chosen keeps its null and does not turn into an empty text.
  EXPECT_EQ(read->calls[1].arguments[2], nullptr);
  EXPECT_EQ(read->calls[2].function, "submit");
  // A crash in the middle of the last write: that call was never sent.
  const auto cut =
      ServerJournal::parse(kHeading + "\n" + choice("0", "\"1\"", "1") + "\n{\"argu", kId);
  ASSERT_TRUE(cut);
  // The complete choice before the torn line is kept; the damage costs only the line it is in.
  EXPECT_EQ(cut->calls.size(), 1u);
}

TEST(ServerJournal, AnythingElseIsRefused) {
  const std::string other_id = "6f1e1a4e-0000-4000-8000-0000000000aa";
  // The cases break one rule each, so a refusal points to that rule. For "not an id" the heading
  // and the stem agree on purpose: only the form of the id is left to refuse it. The last case has
  // the torn line accepted above, but with a submit after it.
  const struct {
    const char* why;
    std::string text;
    // The id expected of the heading; "another file's sitting" is a good journal read under the
    // wrong one.
    std::string stem;
  } cases[] = {
      {"empty", "", kId},
      {"not JSON", "attempt 1\n", kId},
      {"no candidate",
       R"({"attempt_id":")" + kId +
           R"(","exam":"E","target":"t"})"
           "\n",
       kId},
      {"a number for the exam",
       R"({"attempt_id":")" + kId +
           R"(","candidate":"Ada","exam":7,"target":"t"})"
           "\n",
       kId},
      {"another file's sitting", kHeading + "\n", other_id},
      {"not an id",
       R"({"attempt_id":"../../x","candidate":"Ada","exam":"E","target":"t"})"
       "\n",
       "../../x"},
      {"a name of two lines",
       R"({"attempt_id":")" + kId +
           R"(","candidate":"Ada\nBob","exam":"E","target":"t"})"
           "\n",
       kId},
      {"another sitting's choice", kHeading + "\n" + choice("0", "\"1\"", "1", other_id) + "\n",
       kId},
      {"a call of no desk",
       kHeading + "\n" + R"({"arguments":[")" + kId +
           R"("],"function":"begin"})"
           "\n",
       kId},
      {"a number, not text", kHeading + "\n" + choice("0", "1", "1") + "\n", kId},
      {"a submit not true or false",
       kHeading + "\n" + R"({"arguments":[")" + kId +
           R"(","maybe"],"function":"submit"})"
           "\n",
       kId},
      {"a broken line before the last", kHeading + "\n{\"argu\n" + kSubmit + "\n", kId},
  };
  for (const auto& c : cases) {
    // The reason is printed on failure, which tells the cases apart.
    EXPECT_FALSE(ServerJournal::parse(c.text, c.stem)) << c.why;
  }
}

}  // namespace
