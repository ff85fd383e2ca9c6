// The sitting's flow without any window: where each press leads, what is
// kept, and a press on a screen just shown ignored, on a clock the test moves.
#include "exam/sitting_flow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// All three questions have the same options and the answer "a", so choice 0 is right everywhere
// and choices 1 and 2 are wrong.
std::vector<Question> three_questions() {
  std::vector<Question> bank;
  for (const char* prompt : {"Q1", "Q2", "Q3"})
    bank.emplace_back(prompt, std::vector<std::string>{"a", "b", "c"}, "a");
  return bank;
}

}  // namespace

TEST(SittingFlow, ConfirmMovesOnAndTheLastEndsTheQuestions) {
  const auto bank = three_questions();
  SittingFlow flow(bank);
  flow.start();
  EXPECT_TRUE(flow.in_questions());
  flow.confirm(0);             // right
  flow.confirm(std::nullopt);  // nothing chosen: answered, not right
  EXPECT_EQ(flow.position(), 2);
  EXPECT_FALSE(flow.next()) << "Next on the last question stays";
  EXPECT_TRUE(flow.previous());
  // Positions count from 0: two confirmations led to 2, Previous went back to 1, and this one
  // overwrites the answer at 1 and moves on to 2 again.
  flow.confirm(1);  // replaces the earlier confirmation of Q2
  EXPECT_EQ(flow.position(), 2);
  EXPECT_EQ(flow.answers().chosen(1), 1);
  // Confirming the last question leaves no question current, but the sitting is not over until
  // finish. Only Q1 was right, hence the score of 1.
  flow.confirm(2);
  EXPECT_FALSE(flow.on_question());
  EXPECT_EQ(flow.answers().score(), 1);
  EXPECT_EQ(flow.unanswered(), 0);
  EXPECT_TRUE(flow.finish());
  EXPECT_FALSE(flow.finish()) << "the result comes once";
  EXPECT_FALSE(flow.in_questions());
  EXPECT_FALSE(flow.time_up()) << "over already";
  EXPECT_FALSE(flow.ended_by_time());
}

TEST(SittingFlow, PreviousAtTheFirstStays) {
  const auto bank = three_questions();
  SittingFlow flow(bank);
  flow.start();
  EXPECT_FALSE(flow.previous());
  EXPECT_EQ(flow.position(), 0);
}

// The exam screens: a choice is the answer as it is made; Confirm on the
// last goes to the review, from which a question is chosen or Submit ends it.
TEST(SittingFlow, ChoicesKeptAsMadeThenTheReviewThenSubmit) {
  const auto bank = three_questions();
  SittingFlow flow(bank);
  flow.start();
  EXPECT_TRUE(flow.keep_choice(2));
  EXPECT_FALSE(flow.keep_choice(2)) << "the same choice again changes nothing";
  // The argument true asks for a review after the last question; with false, as at the end of this
  // test, Confirm there ends the questions at once.
  EXPECT_EQ(flow.after_confirm(true), SittingFlow::Then::kNextQuestion);
  EXPECT_EQ(flow.after_confirm(true), SittingFlow::Then::kNextQuestion);
  EXPECT_EQ(flow.after_confirm(true), SittingFlow::Then::kReview);
  EXPECT_EQ(flow.position(), 2) << "the review keeps the last question current";
  flow.review_shown();
  EXPECT_TRUE(flow.reviewing());
  // after_confirm moves on without recording an answer, so Q2 and Q3, passed with no choice kept,
  // still count as unanswered.
  EXPECT_EQ(flow.unanswered(), 2);
  EXPECT_FALSE(flow.go_to(3));
  EXPECT_TRUE(flow.go_to(1));
  flow.screen_shown();
  EXPECT_FALSE(flow.reviewing());
  // From position 1 Confirm would otherwise lead to Q3; coming from the review changes where it
  // leads, and the position stays at 1.
  EXPECT_EQ(flow.after_confirm(true), SittingFlow::Then::kReview)
      << "a question reached from the review goes back to it";
  EXPECT_EQ(flow.position(), 1);
  flow.submit();
  EXPECT_FALSE(flow.on_question());
  SittingFlow plain(bank);
  plain.go_to(2);
  EXPECT_EQ(plain.after_confirm(false), SittingFlow::Then::kOver);
  EXPECT_FALSE(plain.on_question());
}

TEST(SittingFlow, TimeUpEndsTheQuestionsOnceKeepingWhatWasConfirmed) {
  const auto bank = three_questions();
  SittingFlow flow(bank);
  flow.start();
  flow.confirm(0);
  EXPECT_TRUE(flow.time_up());
  EXPECT_TRUE(flow.ended_by_time());
  EXPECT_FALSE(flow.on_question());
  // Only Q1 was confirmed, and the end of time adds no entries for the other two.
  EXPECT_EQ(flow.answers().given().size(), 1u);
  EXPECT_FALSE(flow.time_up());
}

TEST(SittingFlow, APressTooSoonAfterAScreenIsIgnoredUntilTheGuardPasses) {
  const auto bank = three_questions();
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The clock holds a reference to now, so adding to now moves the flow's time; now must outlive
  // the flow.
  SittingFlow flow(bank, std::chrono::milliseconds(400), [&now] { return now; });
  flow.screen_shown();
  EXPECT_TRUE(flow.too_soon());
  now += std::chrono::milliseconds(399);
  EXPECT_TRUE(flow.too_soon());
  // The guard ends at exactly 400 ms: at 399 a press is still ignored, at 400 it counts.
  now += std::chrono::milliseconds(1);
  EXPECT_FALSE(flow.too_soon());
  SittingFlow unguarded(bank, std::chrono::milliseconds(0), [&now] { return now; });
  unguarded.screen_shown();
  EXPECT_FALSE(unguarded.too_soon());
}

TEST(SittingFlow, AResumedSittingKeepsItsAnswersWithinItsQuestions) {
  const auto bank = three_questions();
  SittingFlow flow(bank);
  // Of the four entries, positions 7 and -1 lie outside 0 to 2 and go. The one at 2 stays although
  // nothing was chosen, as it was still given, which leaves two. The position 9 is cut to 3, one
  // past the last question.
  flow.resume(bank, {{0, 1}, {2, std::nullopt}, {7, 0}, {-1, 0}}, 9);
  EXPECT_TRUE(flow.started());
  EXPECT_EQ(flow.position(), 3) << "a position past the end is the end";
  EXPECT_EQ(flow.answers().given().size(), 2u) << "positions outside the questions are dropped";
  flow.reset();
  EXPECT_EQ(flow.position(), 0);
  EXPECT_TRUE(flow.answers().given().empty());
}
