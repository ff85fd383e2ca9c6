// A sitting the desk's journal holds, edited by the candidate whose account
// holds it: each edit is refused for resuming, and what is kept of it as
// abandoned comes from the bank and the rules in force, not the journal.
#include "exam/resume_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "exam/answers.h"
#include "exam/sitting.h"

namespace {

using namespace std::chrono_literals;

const std::vector<Question> kBank = {
    {"Q1?", {"a", "b", "c"}, "a"},
    {"Q2?", {"d", "e"}, "e"},
    {"Q3?", {"f", "g"}, "f"},
};

struct Journal {
  Attempt skeleton;
  SittingProgress progress;
};

// A genuine sitting under the rules: started, two answers given.
Journal journal_under(const RulesInForce& in_force) {
  Sitting::Rules rules;
  rules.pass_mark = in_force.pass_mark;
  if (in_force.shuffle != Shuffle::kNone || in_force.draw) {
    rules.seed = 7;
    rules.order = make_order(kBank, in_force.shuffle, in_force.draw, 7);
  }
  Sitting sitting("Ada", kBank, rules, "identity");
  sitting.start("");
  const auto shown = questions_as_shown(kBank, sitting.order());
  Journal j{sitting.finish(Answers(shown), "abandoned"), {}};
  j.progress.answers = {{0, 1}, {1, std::nullopt}};
  j.progress.on_show = 2;
  j.progress.time_used = 90s;
  j.progress.written_at = j.skeleton.started_at + 90s;
  return j;
}

RulesInForce plain_rules() {
  RulesInForce rules;
  rules.pass_mark = parse_pass_mark("50");
  rules.time_limit_minutes = 10;
  return rules;
}

TEST(ResumeCheck, AGenuineSittingFitsUnderEveryOrderOfTheRules) {
  for (const Shuffle shuffle :
       {Shuffle::kNone, Shuffle::kQuestions, Shuffle::kOptions, Shuffle::kBoth}) {
    RulesInForce rules = plain_rules();
    rules.shuffle = shuffle;
    const Journal j = journal_under(rules);
    EXPECT_EQ(resume_fault(j.skeleton, j.progress, kBank, rules), std::nullopt);
  }
  RulesInForce drawing = plain_rules();
  drawing.draw = 2;
  const Journal j = journal_under(drawing);
  EXPECT_EQ(resume_fault(j.skeleton, j.progress, kBank, drawing), std::nullopt);
}

TEST(ResumeCheck, EachEditOfTheJournalIsRefused) {
  struct Edit {
    const char* what;
    std::function<void(Journal&)> edit;
    const char* fault;  // a piece of the reason given
  };
  const std::vector<Edit> edits = {
      {"the exam shortened to one question",
       [](Journal& j) {
         j.skeleton.answers.resize(1);
         j.skeleton.questions = 1;
         j.progress.answers = {{0, 0}};
       },
       "shows 1 questions where the exam has 3"},
      {"no questions at all",
       [](Journal& j) {
         j.skeleton.answers.clear();
         j.skeleton.questions = 0;
         j.progress.answers.clear();
         j.progress.on_show = 0;
       },
       "shows 0 questions"},
      {"the pass mark dropped", [](Journal& j) { j.skeleton.pass_mark.reset(); }, "pass mark"},
      {"the pass mark lowered", [](Journal& j) { j.skeleton.pass_mark = "0"; }, "pass mark"},
      {"time used below nothing", [](Journal& j) { j.progress.time_used = -4200s; }, "time used"},
      {"a name no intro takes",
       [](Journal& j) { j.skeleton.candidate = std::string(200000, 'x') + "\n\x1b[2J"; }, "name"},
      {"an option the question does not have", [](Journal& j) { j.progress.answers[1] = 7; },
       "chooses an option"},
      {"a negative option", [](Journal& j) { j.progress.answers[0] = -1; }, "chooses an option"},
      {"an answer to a question not shown", [](Journal& j) { j.progress.answers[3] = 0; },
       "answers a question"},
      {"a question on show past the end", [](Journal& j) { j.progress.on_show = 4; },
       "shows a question"},
      {"a seed that is not a number", [](Journal& j) { j.skeleton.seed = "not a number"; }, "seed"},
      {"one question shown twice", [](Journal& j) { j.skeleton.answers[2].position = 0; }, "twice"},
      {"a question the bank does not have", [](Journal& j) { j.skeleton.answers[2].position = 3; },
       "does not have"},
      {"an option shown twice",
       [](Journal& j) {
         j.skeleton.answers[0].options_shown = {"a", "a", "b"};
       },
       "options"},
      {"an option the bank does not have",
       [](Journal& j) {
         j.skeleton.answers[0].options_shown = {"a", "b", "z"};
       },
       "options"},
      {"options reordered where the exam does not shuffle",
       [](Journal& j) {
         j.skeleton.answers[0].options_shown = {"b", "a", "c"};
       },
       "order"},
      {"questions reordered where the exam does not shuffle",
       [](Journal& j) {
         std::swap(j.skeleton.answers[0].position, j.skeleton.answers[1].position);
         std::swap(j.skeleton.answers[0].options_shown, j.skeleton.answers[1].options_shown);
       },
       "order"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    Journal j = journal_under(plain_rules());
    e.edit(j);
    const auto fault = resume_fault(j.skeleton, j.progress, kBank, plain_rules());
    ASSERT_TRUE(fault.has_value());
    EXPECT_NE(fault->find(e.fault), std::string::npos) << *fault;
  }
}

// Worked by hand: of the journal's three questions the third is forged (a
// question the bank lacks); the first's key is forged to the option chosen
// ("b", wrong by the bank). What is kept: two questions, keys from the
// bank, no right answer, the name dropped, the pass mark in force.
TEST(ResumeCheck, WhatIsKeptOfAnEditedJournalComesFromTheBank) {
  Journal j = journal_under(plain_rules());
  j.skeleton.answers[2].position = 9;
  j.skeleton.answers[0].correct = "b";
  j.skeleton.answers[0].prompt = "Forged?";
  j.skeleton.candidate = "Ada\n\x1b]0;owned\x07";
  j.skeleton.pass_mark = "0";
  const auto kept = abandoned_valid_part(j.skeleton, j.progress, kBank, plain_rules());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->ended_by, "abandoned");
  EXPECT_EQ(kept->candidate, "");
  EXPECT_EQ(kept->questions, 2);
  ASSERT_EQ(kept->answers.size(), 2u);
  EXPECT_EQ(kept->answers[0].prompt, "Q1?");
  EXPECT_EQ(kept->answers[0].correct, "a");
  EXPECT_EQ(kept->answers[0].chosen, "b");
  EXPECT_FALSE(kept->answers[0].is_correct);
  EXPECT_EQ(kept->answers[1].shown_position, 1);
  EXPECT_EQ(kept->score, 0);
  EXPECT_EQ(kept->percent, "0.0%");
  EXPECT_EQ(kept->pass_mark, "50");
  EXPECT_EQ(kept->passed, false);

  j.skeleton.answers.clear();
  EXPECT_EQ(abandoned_valid_part(j.skeleton, j.progress, kBank, plain_rules()), std::nullopt);
}

// The journal keeps no key: an abandoned attempt's keys come from the bank,
// by position, or by prompt and options from a bank edited since; a
// question the bank has lost keeps none.
TEST(ResumeCheck, KeysComeFromTheBankNeverTheJournal) {
  Journal j = journal_under(plain_rules());
  for (AnswerRecord& r : j.skeleton.answers) r.correct = "forged";
  EXPECT_EQ(keyed_from_bank(j.skeleton, kBank).answers[1].correct, "e");

  std::vector<Question> edited = {kBank[1], {"Q3, reworded?", {"f", "g"}, "f"}, kBank[0]};
  const Attempt keyed = keyed_from_bank(j.skeleton, edited);
  EXPECT_EQ(keyed.answers[0].correct, "a");  // Q1, now last
  EXPECT_EQ(keyed.answers[1].correct, "e");  // Q2, now first
  EXPECT_EQ(keyed.answers[2].correct, "");   // Q3 is no more
}

// A seed that is not a number once ended every start ("stoull"): the
// sitting is simply not one to resume.
TEST(ResumeCheck, ASkeletonWhoseSeedIsNoNumberIsNotResumed) {
  RulesInForce rules = plain_rules();
  rules.shuffle = Shuffle::kBoth;
  Journal j = journal_under(rules);
  for (const char* seed : {"x", "", "12x", "-1", "18446744073709551616"}) {
    j.skeleton.seed = seed;
    EXPECT_FALSE(Sitting::resumed(j.skeleton, kBank, "identity")) << seed;
  }
}

// Numbers the journal never writes (a fraction, one beyond its type) are
// refused as they are read, not turned into some other number.
TEST(ResumeCheck, AProgressWithNumbersNeverWrittenCannotBeRead) {
  const std::string head = R"({"written_at": "2026-12-15T10:30:00.250000Z", )";
  for (const char* numbers : {R"("answers": [], "on_show": 0, "time_used_ms": 1e300})",
                              R"("answers": [], "on_show": 0.5, "time_used_ms": 0})",
                              R"("answers": [[0, 4294967296]], "on_show": 0, "time_used_ms": 0})",
                              R"("answers": [], "on_show": 0,)"
                              R"( "time_used_ms": 18446744073709551615})"}) {
    EXPECT_THROW(progress_from_json(head + numbers), std::runtime_error) << numbers;
  }
  EXPECT_EQ(progress_from_json(head + R"("answers": [[1, 2]], "on_show": 1, "time_used_ms": 5})")
                .time_used,
            5ms);
}

}  // namespace
