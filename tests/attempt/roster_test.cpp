// The roster --tickets reads, as spreadsheets export one.
#include "attempt/roster.h"

#include <gtest/gtest.h>

namespace {

// Feeds CSV texts to read_roster and checks either the entries it returns or the words of its
// refusal. Each case in the table states its outcome through `expected`: a filled list must come
// back equal and in order, while an empty one stands for a RosterError whose message contains
// `refusal`. One loop runs the table and goes on after a failed check, with `what` naming the
// case. A second test passes the limits on candidates, columns and bytes, where a RosterError with
// any message will do.
struct RosterCase {
  const char* what;
  std::string csv;
  std::vector<RosterEntry> expected;  // none: refused
  const char* refusal = "";           // what the refusal says, in part
};

TEST(Roster, ReadAsASpreadsheetWritesIt) {
  const RosterCase cases[] = {
      {"ids, a quoted comma and quote, CRLF",
       "candidate,candidate_id\r\nAda Lovelace,A1\r\n\"Hopper, Grace \"\"Amazing\"\"\",G7\r\n",
       {{"Ada Lovelace", "A1"}, {"Hopper, Grace \"Amazing\"", "G7"}}},
      {"byte-order mark, other columns first, LF, no ids, blank rows",
       "\xEF\xBB\xBF"
       "email,candidate\nx@y.org,  Zoë   Åkesson \n\n,\n",
       {{"Zoë Åkesson", std::nullopt}}},
      {"an empty id is no id; a last row without a line end",
       "candidate_id,candidate\n,Ada\nB2,Ada",
       {{"Ada", std::nullopt}, {"Ada", "B2"}}},
      {"a line break inside quotes counts its line",
       "candidate\n\"Ada\nLovelace\"\nAda\n",
       {},
       "line 2: the candidate's name holds a control character or a line break"},
      {"no candidate column",
       "name,candidate_id\nAda,A1\n",
       {},
       "line 1: the header row needs a 'candidate' column"},
      {"the same name twice without ids",
       "candidate\nAda\nBen\n Ada\n",
       {},
       "line 4: Ada is listed twice"},
      {"the same id twice",
       "candidate,candidate_id\nAda,7\nBen,7\n",
       {},
       "line 3: 7 is listed twice"},
      {"a look-alike name",
       "candidate\nAda\xC2\xA0Lovelace\n",
       {},
       "line 2: the candidate's name holds"},
      {"a direction control in an id",
       "candidate,candidate_id\nAda,\xE2\x80\xAE"
       "1A\n",
       {},
       "line 2: the candidate id holds"},
      {"bytes that are not UTF-8", "candidate\nAd\xFF\n", {}, "is not valid UTF-8"},
      {"an unclosed quote", "candidate\n\"Ada\n", {}, "a quoted field is not closed"},
      {"a header alone", "candidate\r\n", {}, "lists no candidate"},
      {"a blank candidate with an id",
       "candidate,candidate_id\n,A1\n",
       {},
       "line 2: the candidate's name is blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // A refusal leaves this line for the catch, so a case is judged either by the two checks
      // here or by the two below.
      EXPECT_EQ(read_roster(c.csv), c.expected);
      EXPECT_FALSE(c.expected.empty()) << "read, where it should be refused";
    } catch (const RosterError& e) {
      EXPECT_TRUE(c.expected.empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

TEST(Roster, ItsLimitsHold) {
  std::string many = "candidate\n";
  // The `<=` makes one row more than the limit, and the numbered names C0, C1 and so on all
  // differ, so the duplicate rule cannot be what refuses the roster.
  for (std::size_t i = 0; i <= kMaxRosterCandidates; ++i) many += "C" + std::to_string(i) + "\n";
  EXPECT_THROW(read_roster(many), RosterError);
  std::string wide = "candidate";
  // The header ends with 1,001 columns; the required one comes first, so a missing candidate
  // column cannot be the cause.
  for (int i = 0; i < 1000; ++i) wide += ",x";
  EXPECT_THROW(read_roster(wide + "\nAda\n"), RosterError);
  EXPECT_THROW(read_roster(std::string(kMaxRosterBytes + 1, 'a')), RosterError);
}

}  // namespace
