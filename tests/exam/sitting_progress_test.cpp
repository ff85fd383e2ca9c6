// What the desk's journal keeps of a sitting under way, and what is made of
// it after a crash: the sitting taken up again, or its abandoned attempt.
#include "exam/sitting_progress.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "attempt/attempt_json.h"
#include "attempt/time_text.h"
#include "exam/answers.h"
#include "exam/sitting.h"

namespace {

using namespace std::chrono_literals;

const std::vector<Question> kBank = {
    {"Q1?", {"a", "b", "c"}, "a"},
    {"Q2?", {"d", "e"}, "e"},
    {"Q3?", {"f", "g"}, "f"},
};

Attempt::Time at(const char* iso) {
  return *parse_iso_utc(iso);
}

TEST(SittingJournal, ProgressComesBackAsItWasWritten) {
  SittingProgress progress;
  progress.answers = {{0, 2}, {2, std::nullopt}};
  progress.on_show = 1;
  progress.time_used = 754321ms;
  progress.written_at = at("2026-12-15T10:30:00.250000Z");
  progress.bank_file = "/srv/exams/staff.gift";
  EXPECT_EQ(progress_from_json(progress_to_json(progress)), progress);
  for (const char* bad : {"", "{}", "[1]", R"({"answers": [[0]], "on_show": 0})",
                          R"({"answers": [], "on_show": 0, "time_used_ms": 5,)"
                          R"( "written_at": "yesterday"})"}) {
    EXPECT_THROW(progress_from_json(bad), std::runtime_error) << bad;
  }
}

// A shuffled sitting: its skeleton gives back the same sitting over the same
// bank (the order as shown, the id, the start), and refuses a bank it does
// not fit.
TEST(SittingJournal, ASkeletonResumesTheSittingItCameFrom) {
  Sitting::Rules rules;
  rules.order = ShownOrder{{2, 0}, {{1, 0}, {2, 0, 1}}};
  rules.seed = 99;
  rules.pass_mark = parse_pass_mark("62.5");
  Sitting sitting("Ada", kBank, rules, "identity");
  sitting.start("");
  const std::vector<Question> shown = questions_as_shown(kBank, *rules.order);
  // As the journal holds it: without the key, through its JSON.
  Attempt written = sitting.finish(Answers(shown), "abandoned");
  for (AnswerRecord& r : written.answers) r.correct.clear();
  const Attempt skeleton = attempt_from_json(attempt_to_json(written));

  const auto resumed = Sitting::resumed(skeleton, kBank, "identity");
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->id(), sitting.id());
  EXPECT_EQ(resumed->order(), *rules.order);
  Answers answers(shown);
  answers.confirm(0, 0);  // "g": wrong
  answers.confirm(1, 1);  // "a": right
  // The whole attempt as the sitting itself would have kept it: its answers,
  // its start, its seed, its pass mark and the outcome (1 of 2 is 50%, not
  // 62.5%: not passed).
  Attempt kept = resumed->finish(answers, "confirm");
  const Attempt expected = sitting.finish(answers, "confirm");
  EXPECT_EQ(kept.started_at, skeleton.started_at);
  EXPECT_EQ(kept.seed, std::optional<std::string>("99"));
  EXPECT_EQ(kept.pass_mark, std::optional<std::string>("62.5"));
  EXPECT_EQ(kept.passed, std::optional<bool>(false));
  kept.finished_at = expected.finished_at;
  EXPECT_EQ(attempt_to_json(kept), attempt_to_json(expected));  // times as kept: to the microsecond

  std::vector<Question> edited = kBank;
  edited[0].options[1] = "B";
  EXPECT_FALSE(Sitting::resumed(skeleton, edited, "other"));
  EXPECT_FALSE(Sitting::resumed(skeleton, std::span(kBank).first(2), "other"));
}

// Worked by hand: three questions shown, the first answered right, the
// second wrong, the third not reached; a pass mark of 50.
TEST(SittingJournal, AnAbandonedAttemptHasTheAnswersGivenAtItsLastWrite) {
  Sitting::Rules rules;
  rules.pass_mark = parse_pass_mark("50");
  Sitting sitting("Ada", kBank, rules, "identity");
  sitting.start("");
  const Attempt skeleton = sitting.finish(Answers(kBank), "abandoned");
  SittingProgress progress;
  progress.answers = {{0, 0}, {1, 0}, {2, 7}};  // 7: no such option, taken as none
  progress.written_at = at("2026-12-15T10:31:00.000000Z");
  const Attempt a = abandoned_attempt(skeleton, progress);
  EXPECT_EQ(a.ended_by, "abandoned");
  EXPECT_EQ(a.finished_at, progress.written_at);
  EXPECT_EQ(a.score, 1);
  EXPECT_EQ(a.percent, "33.33%");
  EXPECT_EQ(a.passed, false);
  ASSERT_EQ(a.answers.size(), 3u);
  EXPECT_EQ(a.answers[0].chosen, "a");
  EXPECT_TRUE(a.answers[0].is_correct);
  EXPECT_EQ(a.answers[1].chosen, "d");
  EXPECT_FALSE(a.answers[1].is_correct);
  EXPECT_EQ(a.answers[2].chosen, std::nullopt);
}

TEST(SittingJournal, TheResumeLineSaysWhoseWhenHowFarAndTheTimeLeft) {
  setenv("TZ", "Asia/Kolkata", 1);  // +05:30
  tzset();
  Attempt skeleton;
  skeleton.candidate = "Ada";
  skeleton.started_at = at("2026-12-05T08:32:00.000000Z");
  skeleton.questions = 30;
  SittingProgress progress;
  progress.answers = {{0, 1}, {1, std::nullopt}, {5, 0}};
  progress.time_used = 16min + 50s + 300ms;
  EXPECT_EQ(resume_line(skeleton, progress, 40),
            "An unfinished exam of Ada, begun 5 December 2026 at 14:02, has 3 of 30 questions "
            "answered; 23:10 left.");  // 23:09.7 left, shown rounded up as the countdown shows it
  skeleton.candidate = "";
  EXPECT_EQ(resume_line(skeleton, progress, std::nullopt),
            "An unfinished exam, begun 5 December 2026 at 14:02, has 3 of 30 questions answered.");
  unsetenv("TZ");
  tzset();
}

// Worked by hand: begun at 10:00, last written at 10:05 with 5:15 used (as
// it would stand at the next write). Taken up at 10:20 the deadline counts
// the twenty minutes away; with the wall clock set back before the start,
// the journal's own count still holds.
TEST(SittingJournal, TimeAwayCountsAndAClockSetBackGivesNothingBack) {
  Attempt skeleton;
  skeleton.started_at = at("2026-12-15T10:00:00.000000Z");
  SittingProgress progress;
  progress.time_used = 315s;
  progress.written_at = at("2026-12-15T10:05:00.000000Z");
  EXPECT_EQ(time_used_on_resume(skeleton, progress, at("2026-12-15T10:20:00.000000Z")), 1215s);
  EXPECT_EQ(time_used_on_resume(skeleton, progress, at("2026-12-15T09:50:00.000000Z")), 315s);
  progress.time_used = 300s;  // closed: written exact
  EXPECT_EQ(time_used_on_resume(skeleton, progress, at("2026-12-15T10:06:00.000000Z")), 360s);
}

}  // namespace
