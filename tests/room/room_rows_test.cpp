// The room's rows as the invigilator reads them: flags, results, times.
#include "room/room_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using nlohmann::json;

// Builds the JSON of one sitting, in which state and time left vary. Every value is a string, even
// the counts and the verdict, so a test changes a field by assigning other text.
json sitting(const std::string& state, const std::string& seconds_left) {
  return {{"attempt_id", "a1"},
          {"candidate", "Ada"},
          {"desk", "lab-3"},
          {"exam", "Fire"},
          {"started_at", "2026-12-16T09:05:07Z"},
          {"answered", "12"},
          {"questions", "30"},
          {"seconds_left", seconds_left},
          {"last_heard", "2026-12-16T10:00:00Z"},
          {"state", state},
          {"score", "21"},
          {"percent", "70.0%"},
          {"passed", "true"}};
}

TEST(RoomRows, EachStateAsTheInvigilatorReadsIt) {
  // The rows show local time, so the zone is fixed before any row is made; tzset makes the C
  // library read it. 09:05:07Z then shows as 10:05:07.
  setenv("TZ", "Europe/Paris", 1);  // an hour ahead of UTC in December
  tzset();
  // The hours appear only when there are some: 725 seconds is 12 * 60 + 5, shown as 12:05, while
  // 3725 is 3600 + 2 * 60 + 5, shown as 1:02:05. An empty time left gives an empty cell, unlike 0,
  // which gives 0:00.
  const struct {
    std::string state, left, shown_left, shown_state, tag;
  } cases[] = {
      {"sitting", "725", "12:05", "sitting", ""},
      {"silent", "3725", "1:02:05", "silent", "flagged"},
      {"over time", "0", "0:00", "over time", "flagged"},
      {"released", "600", "10:00", "released", "released"},
      {"finished", "", "", "finished: 21/30 (70.0%), passed", "finished"},
      {"ended", "", "", "ended by the invigilator: 21/30 (70.0%), passed", "finished"},
  };
  for (const auto& c : cases) {
    const RoomRow row = room_row(sitting(c.state, c.left));
    EXPECT_EQ(row.cells, std::vector<std::string>({"lab-3", "10:05:07", "12 of 30", c.shown_left,
                                                   "11:00:00", c.shown_state}))
        << c.state;
    EXPECT_EQ(row.tag, c.tag) << c.state;
  }
  json failed = sitting("finished", "");
  failed["passed"] = "false";
  EXPECT_EQ(room_row(failed).cells.back(), "finished: 21/30 (70.0%), not passed");
  // An empty verdict is neither passed nor failed: the comma and the word after it both go.
  failed["passed"] = "";
  EXPECT_EQ(room_row(failed).cells.back(), "finished: 21/30 (70.0%)");
  // The zone belongs to the whole process, so it must not stay set for later tests.
  unsetenv("TZ");
  tzset();
}

// A lockout of one desk, and of every desk of an exam, which the
// invigilator may lift.
TEST(RoomRows, ALockoutAsTheInvigilatorReadsIt) {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  EXPECT_EQ(lockout_line({{"exam", "Fire"}, {"desk", "lab-3"}, {"until", "2026-12-16T09:12:00Z"}}),
            "Too many wrong access codes or tickets: no sitting of Fire can begin at lab-3 before 10:12:00.");
  // An empty desk stands for the whole exam: the sentence names no desk and gains the hint on
  // lifting the lockout.
  EXPECT_EQ(lockout_line({{"exam", "Fire"}, {"desk", ""}, {"until", "2026-12-16T09:12:00Z"}}),
            "Too many wrong access codes or tickets: no sitting of Fire can begin before 10:12:00 (quiz "
            "--lift-lockout lets them begin now).");
  unsetenv("TZ");
  tzset();
}

}  // namespace
