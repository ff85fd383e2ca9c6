// The exam's rules, without any window: the order an attempt shows, the
// pass mark, and the record a sitting makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "attempt/pass_mark.h"
#include "exam/order.h"
#include "exam/sitting.h"

namespace {

std::vector<Question> bank_of(int questions, int options) {
  std::vector<Question> bank;
  for (int q = 0; q < questions; ++q) {
    std::vector<std::string> texts;
    for (int o = 0; o < options; ++o)
      texts.push_back("q" + std::to_string(q) + "o" + std::to_string(o));
    bank.emplace_back("Q" + std::to_string(q), texts, texts[0]);
  }
  return bank;
}

bool is_permutation_of_first(const std::vector<int>& items, std::size_t n) {
  std::vector<int> sorted = items;
  std::ranges::sort(sorted);
  std::vector<int> expected(n);
  for (std::size_t i = 0; i < n; ++i) expected[i] = static_cast<int>(i);
  return sorted == expected;
}

}  // namespace

TEST(ShownOrder, EachShuffleIsAPermutationReplayedByItsSeed) {
  const auto bank = bank_of(30, 5);
  for (const Shuffle shuffle :
       {Shuffle::kNone, Shuffle::kQuestions, Shuffle::kOptions, Shuffle::kBoth}) {
    for (const std::uint64_t seed : {0ULL, 1ULL, 1215ULL, ~0ULL}) {
      const ShownOrder order = make_order(bank, shuffle, std::nullopt, seed);
      EXPECT_TRUE(is_permutation_of_first(order.questions, 30));
      ASSERT_EQ(order.options.size(), 30U);
      for (const auto& options : order.options) EXPECT_TRUE(is_permutation_of_first(options, 5));
      EXPECT_EQ(make_order(bank, shuffle, std::nullopt, seed), order) << "the same seed, twice";
      const bool questions_moved = shuffle == Shuffle::kQuestions || shuffle == Shuffle::kBoth;
      const bool options_moved = shuffle == Shuffle::kOptions || shuffle == Shuffle::kBoth;
      EXPECT_EQ(order.questions != bank_order(bank).questions, questions_moved);
      EXPECT_EQ(order.options != bank_order(bank).options, options_moved);
    }
  }
  // Two seeds, two orders; the questions as shown carry their options along.
  EXPECT_NE(make_order(bank, Shuffle::kBoth, std::nullopt, 1),
            make_order(bank, Shuffle::kBoth, std::nullopt, 2));
  const ShownOrder order = make_order(bank, Shuffle::kBoth, std::nullopt, 7);
  const auto shown = questions_as_shown(bank, order);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Question& original = bank[static_cast<std::size_t>(order.questions[i])];
    EXPECT_EQ(shown[i].prompt, original.prompt);
    EXPECT_EQ(shown[i].answer, original.answer);
    EXPECT_EQ(shown[i].options[0], original.options[static_cast<std::size_t>(order.options[i][0])]);
  }
}

// Over many seeds every question reaches every position about equally often:
// a chi-square test at a bound (99.99th percentile of 841 degrees of
// freedom, about 1,015) that a fair shuffle passes all but never fails.
TEST(ShownOrder, EveryQuestionReachesEveryPlaceAboutEquallyOften) {
  const auto bank = bank_of(30, 2);
  constexpr int kSeeds = 6000;
  std::vector<std::vector<int>> counts(30, std::vector<int>(30, 0));
  for (int seed = 0; seed < kSeeds; ++seed) {
    const auto order = make_order(bank, Shuffle::kQuestions, std::nullopt, 1000003ULL * seed);
    for (std::size_t place = 0; place < 30; ++place) ++counts[order.questions[place]][place];
  }
  const double expected = kSeeds / 30.0;
  double chi_square = 0;
  for (const auto& row : counts) {
    for (const int count : row) chi_square += (count - expected) * (count - expected) / expected;
  }
  EXPECT_LT(chi_square, 1015) << "29 x 29 = 841 degrees of freedom";
  EXPECT_GT(chi_square, 700) << "too even to be random";
}

// The same for each question's options, drawn from the attempt's seed: the
// first question's five options over every place (16 degrees of freedom,
// 99.99th percentile about 44), and two questions of one attempt in the same
// order no more often than chance (1 in 120).
TEST(ShownOrder, EveryOptionReachesEveryPlaceAndQuestionsShuffleApart) {
  const auto bank = bank_of(30, 5);
  constexpr int kSeeds = 6000;
  std::vector<std::vector<int>> counts(5, std::vector<int>(5, 0));
  int alike = 0;
  for (int seed = 0; seed < kSeeds; ++seed) {
    const auto order = make_order(bank, Shuffle::kOptions, std::nullopt, 1000003ULL * seed);
    for (std::size_t place = 0; place < 5; ++place) ++counts[order.options[0][place]][place];
    alike += order.options[0] == order.options[1] ? 1 : 0;
  }
  const double expected = kSeeds / 5.0;
  double chi_square = 0;
  for (const auto& row : counts) {
    for (const int count : row) chi_square += (count - expected) * (count - expected) / expected;
  }
  EXPECT_LT(chi_square, 44) << "16 degrees of freedom";
  EXPECT_LT(alike, 3 * kSeeds / 120) << "two questions' options shuffled alike";
}

TEST(ShownOrder, ADrawIsThatManyDistinctQuestionsOfTheBank) {
  const auto bank = bank_of(50, 3);
  std::set<int> ever_drawn;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    for (const int n : {1, 7, 50}) {
      const auto order = make_order(bank, Shuffle::kNone, n, seed);
      ASSERT_EQ(order.questions.size(), static_cast<std::size_t>(n));
      const std::set<int> distinct(order.questions.begin(), order.questions.end());
      EXPECT_EQ(distinct.size(), static_cast<std::size_t>(n));
      for (const int q : order.questions) EXPECT_TRUE(q >= 0 && q < 50);
      ever_drawn.insert(order.questions.begin(), order.questions.end());
      for (const auto& options : order.options) {
        EXPECT_EQ(options, (std::vector<int>{0, 1, 2})) << "options not shuffled";
      }
    }
  }
  EXPECT_EQ(ever_drawn.size(), 50U) << "every question can be drawn";
}

// Drawn without shuffling, N questions are a random N of the bank, never
// its first N: two seeds draw different questions, past the seventh too.
TEST(ShownOrder, ADrawWithoutShufflingIsNotTheBanksFirstQuestions) {
  const auto bank = bank_of(50, 3);
  const auto first = make_order(bank, Shuffle::kNone, 7, 1);
  const auto second = make_order(bank, Shuffle::kNone, 7, 2);
  const std::set<int> one(first.questions.begin(), first.questions.end());
  const std::set<int> other(second.questions.begin(), second.questions.end());
  EXPECT_NE(one, other);
  EXPECT_TRUE(*one.rbegin() >= 7 || *other.rbegin() >= 7) << "the bank's first seven";
}

TEST(PassMark, PassedMeansThePercentageAsShownReachesTheMark) {
  const struct {
    const char* mark;
    int score, count;
    bool passed;
  } cases[] = {
      {"80", 24, 30, true},    // 80.0%: exactly at the mark
      {"80", 23, 30, false},   // 76.67%
      {"66.67", 2, 3, true},   // 66.67% shown, 66.666... computed
      {"66.67", 1, 3, false},  // 33.33%
      {"66.66", 2, 3, true},  {"66.68", 2, 3, false},    {"0", 0, 30, true},
      {"100", 30, 30, true},  {"100", 29, 30, false},     // 96.67%
      {"3.33", 1, 30, true},                              // 3.33%
      {"3.34", 1, 30, false}, {"99.9", 999, 1000, true},  // 99.9%
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mark) + " " + std::to_string(c.score) + "/" +
                 std::to_string(c.count));
    const auto mark = parse_pass_mark(c.mark);
    ASSERT_TRUE(mark);
    EXPECT_EQ(passes(c.score, c.count, *mark), c.passed);
  }
  EXPECT_EQ(pass_mark_line(*parse_pass_mark("80"), true), "Pass mark 80%: passed");
  EXPECT_EQ(pass_mark_line(*parse_pass_mark("66.67"), false), "Pass mark 66.67%: not passed");
  for (const char* bad :
       {"", "100.01", "101", "-1", "80%", "66.667", "1e2", "80.", ".5", "eighty", " 80", "1000"}) {
    EXPECT_EQ(parse_pass_mark(bad), std::nullopt) << bad;
  }
}

// The record of a shuffled attempt tells what the screens showed: each
// answer's place in the bank and as shown, its options as shown, and the
// option chosen on the screen.
TEST(Sitting, TheRecordReproducesTheScreensShown) {
  const auto bank = bank_of(6, 4);
  Sitting::Rules rules;
  rules.seed = 99;
  rules.order = make_order(bank, Shuffle::kBoth, 4, *rules.seed);
  rules.pass_mark = parse_pass_mark("50");
  const auto shown = questions_as_shown(bank, *rules.order);
  Answers answers(shown);
  // On screen: the right option of the first two, the first option shown of
  // the third (wrong unless the right one came first), nothing on the fourth.
  answers.confirm(0, static_cast<int>(std::ranges::find(shown[0].options, shown[0].answer) -
                                      shown[0].options.begin()));
  answers.confirm(1, static_cast<int>(std::ranges::find(shown[1].options, shown[1].answer) -
                                      shown[1].options.begin()));
  answers.confirm(2, 0);
  answers.confirm(3, std::nullopt);
  const Sitting sitting(std::string("Ada"), bank, rules, std::string(64, 'f'));
  const Attempt attempt = sitting.finish(answers, "confirm");

  EXPECT_EQ(attempt.questions, 4);
  EXPECT_EQ(attempt.seed, "99");
  const int right = 2 + (shown[2].options[0] == shown[2].answer ? 1 : 0);
  EXPECT_EQ(attempt.score, right);
  EXPECT_EQ(attempt.pass_mark, "50");
  EXPECT_EQ(attempt.passed, true);
  ASSERT_EQ(attempt.answers.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    const AnswerRecord& r = attempt.answers[i];
    EXPECT_EQ(r.shown_position, static_cast<int>(i));
    EXPECT_EQ(r.position, rules.order->questions[i]);
    EXPECT_EQ(r.prompt, shown[i].prompt);
    EXPECT_EQ(r.options_shown, shown[i].options);
    EXPECT_EQ(r.correct, bank[static_cast<std::size_t>(r.position)].answer);
  }
  EXPECT_EQ(attempt.answers[2].chosen, shown[2].options[0]);
  EXPECT_EQ(attempt.answers[3].chosen, std::nullopt);
}
