// The item-analysis figures read from real stores of both kinds, against a
// small data set worked by hand and figures the test computes itself.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "command_output.h"
#include "records/store.h"
#include "records/store_fixture.h"
#include "report/report_data.h"
#include "report/report_figures.h"
#include "report/report_output.h"
#include "report_data_set.h"

namespace {

using namespace report_data_set;

// Pearson's correlation by its definition, over deviations from the means.
std::optional<double> correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
  const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  if (sxx == 0 || syy == 0) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

class Report : public ::testing::TestWithParam<FreshStore::Kind> {
 protected:
  void SetUp() override {
    if (!FreshStore::can_make(GetParam())) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(GetParam());
    store = open_store(fresh->target(), StoreAccess::kWrite);
    store->create_schema();
  }

  void keep(const std::vector<Sitting>& sittings, const std::string& bank,
            bool with_pass_mark = false) {
    for (const auto& s : sittings) store->save(attempt_of(s, bank, with_pass_mark));
  }

  std::vector<BankFigures> figures(const std::optional<BankOutline>& outline = std::nullopt) {
    const auto reader = open_store(fresh->target(), StoreAccess::kRead);
    return report_figures(
        read_report_data(*reader, outline ? std::optional(outline->bank_sha256) : std::nullopt),
        outline);
  }

  std::optional<FreshStore> fresh;
  std::unique_ptr<AttemptStore> store;
};

INSTANTIATE_FOR_BOTH_STORES(Report);

const std::string kBankA(64, 'a');
const std::string kBankB(64, 'b');

TEST_P(Report, TheWorkedDataSetGivesTheFiguresWorkedByHand) {
  keep(kWorked, kBankA, true);
  const auto banks = figures();
  ASSERT_EQ(banks.size(), 1u);
  const BankFigures& bank = banks[0];
  EXPECT_EQ(bank.bank_sha256, kBankA);
  EXPECT_EQ(bank.attempts, 10);  // the abandoned one left out
  EXPECT_DOUBLE_EQ(*bank.mean_percent, 55.0);
  EXPECT_DOUBLE_EQ(*bank.median_percent, 50.0);
  EXPECT_DOUBLE_EQ(*bank.sd_percent, std::sqrt(475.0));  // population: 4750 / 10
  EXPECT_DOUBLE_EQ(*bank.min_percent, 25.0);
  EXPECT_DOUBLE_EQ(*bank.max_percent, 100.0);
  // Sum of p*q = .21 + .25 + .24 + .24 = .94; score variance 0.76:
  // 4/3 * (1 - .94/.76) = -6/19, and SEM = sqrt(475 * 25/19) = 25.
  EXPECT_NEAR(*bank.kr20, -6.0 / 19.0, 1e-12);
  EXPECT_NEAR(*bank.sem_percent, 25.0, 1e-9);
  EXPECT_DOUBLE_EQ(*bank.pass_rate, 0.8);
  const std::array<long long, 10> histogram = {0, 0, 2, 0, 0, 5, 0, 2, 0, 1};
  EXPECT_EQ(bank.histogram, histogram);

  ASSERT_EQ(bank.questions.size(), 4u);
  const double facility[] = {0.7, 0.5, 0.4, 0.6};
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE("question " + std::to_string(q));
    const QuestionFigures& figures = bank.questions[static_cast<std::size_t>(q)];
    EXPECT_EQ(figures.position, q);
    EXPECT_EQ(figures.prompt, kBank[static_cast<std::size_t>(q)].prompt);
    EXPECT_EQ(figures.attempts, 10);
    EXPECT_DOUBLE_EQ(*figures.facility, facility[q]);
    // The test's own: each attempt's right/wrong against its other answers.
    std::vector<double> right, rest;
    std::array<long long, 3> chosen{};
    long long none = 0;
    for (std::size_t s = 0; s < 10; ++s) {
      const auto& c = kWorked[s].chosen;
      right.push_back(c[static_cast<std::size_t>(q)] == 0 ? 1 : 0);
      rest.push_back(static_cast<double>(std::ranges::count(c, 0)) - right.back());
      if (c[static_cast<std::size_t>(q)] < 0) {
        ++none;
      } else {
        ++chosen[static_cast<std::size_t>(c[static_cast<std::size_t>(q)])];
      }
    }
    EXPECT_NEAR(*figures.discrimination, *correlation(right, rest), 1e-12);
    EXPECT_EQ(figures.no_answer, none);
    ASSERT_EQ(figures.options.size(), 3u);
    for (std::size_t o = 0; o < 3; ++o) {
      EXPECT_EQ(figures.options[o].text, kBank[static_cast<std::size_t>(q)].options[o]);
      EXPECT_EQ(figures.options[o].chosen, chosen[o]);
      EXPECT_EQ(figures.options[o].correct, o == 0);
    }
  }
  // Worked by hand: -.36 / sqrt(.24 * 1.24).
  EXPECT_NEAR(*bank.questions[3].discrimination, -0.36 / std::sqrt(0.24 * 1.24), 1e-12);
  EXPECT_EQ(bank.questions[3].no_answer, 1);

  const auto flags = [&](int q) {
    return question_flags(bank.questions[static_cast<std::size_t>(q)]);
  };
  EXPECT_TRUE(std::ranges::any_of(
      flags(3), [](const auto& f) { return f.starts_with("negative discrimination"); }));
  EXPECT_TRUE(std::ranges::any_of(
      flags(2), [](const auto& f) { return f.find("Green") != std::string::npos; }));
}

TEST_P(Report, FiguresThatCannotBeComputedAreNothing) {
  // Bank B: one attempt, every question right.
  keep({{{0, 0, 0, 0}}}, kBankB);
  // Bank A: three attempts with the same score (no spread).
  keep({{{0, 1, 1, 1}}, {{1, 0, 1, 1}}, {{1, 1, 1, 0}}}, kBankA);
  const auto banks = figures();
  ASSERT_EQ(banks.size(), 2u);
  const BankFigures& same = banks[0];
  const BankFigures& one = banks[1];
  ASSERT_EQ(same.bank_sha256, kBankA);

  EXPECT_EQ(one.attempts, 1);
  EXPECT_DOUBLE_EQ(*one.mean_percent, 100.0);
  EXPECT_DOUBLE_EQ(*one.median_percent, 100.0);
  EXPECT_DOUBLE_EQ(*one.sd_percent, 0.0);
  EXPECT_FALSE(one.kr20);
  EXPECT_FALSE(one.sem_percent);
  EXPECT_FALSE(one.pass_rate);  // no pass mark
  for (const auto& q : one.questions) {
    EXPECT_DOUBLE_EQ(*q.facility, 1.0);
    EXPECT_FALSE(q.discrimination);
  }

  EXPECT_EQ(same.attempts, 3);
  EXPECT_DOUBLE_EQ(*same.sd_percent, 0.0);
  EXPECT_DOUBLE_EQ(*same.median_percent, 25.0);
  EXPECT_FALSE(same.kr20);
  EXPECT_FALSE(same.sem_percent);
  EXPECT_FALSE(same.questions[2].facility == std::nullopt);
  EXPECT_DOUBLE_EQ(*same.questions[2].facility, 0.0);  // nobody right
  EXPECT_FALSE(same.questions[2].discrimination);

  // As JSON they are null, never NaN.
  const std::string json = report_json(banks);
  EXPECT_EQ(json.find("NaN"), std::string::npos);
  EXPECT_NE(json.find("\"kr20\": null"), std::string::npos);
}

// A row written into the store by hand before the store checked attempts
// (its checks dropped here), its score far below zero (once a crash: the
// histogram was indexed by it), is left out of every figure and counted
// apart; the page and the JSON say so.
TEST_P(Report, AnAttemptWhoseScoreCannotBeIsCountedApart) {
  keep({{{0, 0, 1, 1}}, {{0, 1, 1, 1}}}, kBankA);  // 50% and 25%
  const std::string id = "0b6c1f2e-7c1d-4e59-9a4a-4f0b5e0c2a11";
  const bool sqlite = GetParam() == FreshStore::Kind::kSqlite;
  const std::vector<std::string> forged = {
      sqlite ? "DROP TRIGGER attempts_agree" : "ALTER TABLE attempts DISABLE TRIGGER USER",
      sqlite ? "DROP TRIGGER answers_agree" : "ALTER TABLE answers DISABLE TRIGGER USER",
      "INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,"
      " bank_sha256, score, questions, percent) VALUES ('" +
          id + "', 'Forger', '2026-12-15T10:00:00Z', '2026-12-15T10:05:00Z', 'confirm', '" +
          kBankA + "', -4000000, 4, '-100000000.0%')",
      "INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer, is_correct)"
      " VALUES ('" +
          id + "', 0, 'Q', 'x', 'x', " + (GetParam() == FreshStore::Kind::kSqlite ? "1" : "true") +
          ")"};
  for (const auto& sql : forged) {
    if (GetParam() == FreshStore::Kind::kPostgres) {
      fresh->in_store(sql);
    } else {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(fresh->target().c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
  }
  const auto banks = figures();
  ASSERT_EQ(banks.size(), 1u);
  EXPECT_EQ(banks[0].attempts, 2);
  EXPECT_EQ(banks[0].set_apart, 1);
  EXPECT_DOUBLE_EQ(*banks[0].min_percent, 25.0);
  EXPECT_EQ(banks[0].histogram[2] + banks[0].histogram[5], 2);
  EXPECT_EQ(banks[0].questions[0].attempts, 2);  // the forged row's answer is left out
  EXPECT_NE(report_json(banks).find("\"attempts_set_apart\": 1"), std::string::npos);
  EXPECT_NE(report_html(banks).find("1 attempt is left out of every figure"), std::string::npos);
}

TEST_P(Report, DrawnSubsetsCountTheAttemptsShownEachQuestion) {
  // Two of the four questions each, in the order drawn: scores 1 2 1 2 of 2,
  // so the median is between the two middle percentages, 50 and 100.
  keep({{{0, 1}, {3, 0}}, {{0, 0}, {1, 3}}, {{2, 0}, {0, 2}}, {{0, 0}, {3, 1}}}, kBankA);
  const auto banks = figures();
  ASSERT_EQ(banks.size(), 1u);
  const auto& q = banks[0].questions;
  ASSERT_EQ(q.size(), 4u);
  const long long shown[] = {2, 2, 1, 3};
  const double facility[] = {0.0, 1.0, 1.0, 1.0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(q[i].attempts, shown[i]) << i;
    EXPECT_DOUBLE_EQ(*q[i].facility, facility[i]) << i;
  }
  EXPECT_FALSE(banks[0].kr20);  // nobody saw every question
  EXPECT_FALSE(banks[0].sem_percent);
  EXPECT_DOUBLE_EQ(*banks[0].mean_percent, 75.0);
  EXPECT_DOUBLE_EQ(*banks[0].median_percent, 75.0);
}

TEST_P(Report, OneBankShowsEveryQuestionInItsOwnOrderEvenUnseen) {
  keep(kWorked, kBankA);
  keep({{{0, 0, 0, 0}}}, kBankB);
  BankOutline outline{kBankA, {}};
  // The options in an order no attempt saw, and a fifth question never shown.
  for (const auto& item : kBank) {
    outline.questions.push_back(
        {item.prompt, {item.options[2], item.options[0], item.options[1]}, item.options[0]});
  }
  outline.questions.push_back({"Never asked?", {"Yes", "No"}, "Yes"});
  const auto banks = figures(outline);
  ASSERT_EQ(banks.size(), 1u);
  ASSERT_EQ(banks[0].questions.size(), 5u);
  EXPECT_EQ(banks[0].questions[0].options[0].text, "Nice");
  EXPECT_TRUE(banks[0].questions[0].options[1].correct);
  EXPECT_EQ(banks[0].questions[0].options[1].chosen, 7);
  EXPECT_EQ(banks[0].questions[4].attempts, 0);
  EXPECT_FALSE(banks[0].questions[4].facility);
  EXPECT_FALSE(banks[0].kr20);  // nobody saw the fifth question

  // A bank with no attempts at all.
  outline.bank_sha256 = std::string(64, 'c');
  const auto empty = figures(outline);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].attempts, 0);
  EXPECT_FALSE(empty[0].mean_percent);
  EXPECT_FALSE(empty[0].median_percent);
  EXPECT_EQ(empty[0].questions.size(), 5u);
}

// The report's queries are plain SQL: the command-line tool of each store
// runs each file as it is, stopping at the first error, the bank left NULL.
TEST_P(Report, ItsQueryFilesRunInTheStoresOwnTool) {
  keep(kWorked, kBankA);
  const std::filesystem::path folder = ::testing::TempDir();
  for (const char* name : {"scores", "questions", "choices"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(QUIZ_REPORT_SQL "/") + name + ".sql";
    std::string command;
    if (GetParam() == FreshStore::Kind::kSqlite) {
      command = "sqlite3 -bail '" + fresh->target() + "' < " + file;
    } else {
      std::ifstream in(file);
      const std::string query((std::istreambuf_iterator<char>(in)), {});
      // The same test runs in other processes at once (in other time zones):
      // each writes a script of its own.
      const auto script =
          folder / ("report-" + std::to_string(::getpid()) + "-" + std::string(name) + ".sql");
      std::ofstream(script) << "PREPARE q(text) AS\n" << query << ";\nEXECUTE q(NULL);\n";
      command =
          "psql -X -q -At -v ON_ERROR_STOP=1 -d '" + fresh->target() + "' -f " + script.string();
    }
    const std::string out = command_output(command + " 2>&1 && echo ran");
    EXPECT_TRUE(out.ends_with("\nran\n")) << out;  // rows, then done
  }
}

// The attempts of each exam over one bank are a section of their own, titled
// by the exam's name, its bank named by file; those of no exam file come first.
TEST_P(Report, EachExamOverABankIsASectionOfItsOwn) {
  const auto of_exam = [](const Sitting& s, const char* exam, char id) {
    Attempt a = attempt_of(s, kBankA, false);
    a.exam = exam;
    a.exam_id = std::string(64, id);
    a.bank_file = "fire.gift";
    return a;
  };
  keep({{{0, 0, 1, 1}}}, kBankA);                            // 50%
  store->save(of_exam({{0, 0, 0, 0}}, "Fire <2027>", 'e'));  // 100%
  store->save(of_exam({{1, 1, 1, 1}}, "Fire <2027>", 'e'));  // 0%
  store->save(of_exam({{0, 0, 0, 1}}, "Fire v2", 'f'));      // 75%
  const auto banks = figures();
  ASSERT_EQ(banks.size(), 3u);
  const struct {
    std::optional<std::string> exam;
    std::string exam_id;
    long long attempts;
    double mean;
  } expected[] = {{std::nullopt, "", 1, 50.0},
                  {"Fire <2027>", std::string(64, 'e'), 2, 50.0},
                  {"Fire v2", std::string(64, 'f'), 1, 75.0}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(banks[i].exam, expected[i].exam) << i;
    EXPECT_EQ(banks[i].exam_id, expected[i].exam_id) << i;
    EXPECT_EQ(banks[i].attempts, expected[i].attempts) << i;
    EXPECT_DOUBLE_EQ(*banks[i].mean_percent, expected[i].mean) << i;
    EXPECT_EQ(banks[i].questions.at(0).attempts, expected[i].attempts) << i;
  }
  EXPECT_EQ(banks[0].bank_file, std::nullopt);
  EXPECT_EQ(banks[1].bank_file, "fire.gift");
  const std::string html = report_html(banks);
  for (const std::string& part :
       {std::string("<h2>Bank of 4 questions, 1 attempt</h2>"),
        std::string("<h2>Fire &lt;2027&gt;: 4 questions, 2 attempts</h2>"),
        "Bank fire.gift, SHA-256 " + kBankA, "Exam id " + std::string(64, 'f')}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  const std::string json = report_json(banks);
  for (const std::string& part :
       {std::string("\"exam\": null"), std::string("\"exam\": \"Fire v2\""),
        "\"exam_id\": \"" + std::string(64, 'e') + "\"",
        std::string("\"bank_file\": \"fire.gift\"")}) {
    EXPECT_NE(json.find(part), std::string::npos) << part;
  }
}

// Each flag at its threshold and just past it, from both sides: the
// thresholds themselves raise nothing.
TEST(ReportFlags, EachFlagStartsJustPastItsThreshold) {
  struct Case {
    std::optional<double> facility, discrimination;
    const char* flag;  // the one flag raised, or nullptr
  };
  const Case cases[] = {
      {0.9, 0.5, nullptr},
      {0.9001, 0.5, "very easy"},
      {0.2, 0.5, nullptr},
      {0.1999, 0.5, "very hard"},
      {0.5, 0.2, nullptr},
      {0.5, 0.1999, "low discrimination"},
      {0.5, 0.0, "low discrimination"},
      {0.5, -0.0001, "negative discrimination"},
  };
  for (const Case& c : cases) {
    QuestionFigures q;
    q.facility = c.facility;
    q.discrimination = c.discrimination;
    const auto flags = question_flags(q);
    SCOPED_TRACE(std::to_string(*c.facility) + " " + std::to_string(*c.discrimination));
    if (c.flag == nullptr) {
      EXPECT_TRUE(flags.empty()) << flags.front();
    } else {
      ASSERT_EQ(flags.size(), 1u);
      EXPECT_TRUE(flags[0].starts_with(c.flag)) << flags[0];
    }
  }
}

// Worked by hand: four attempts, two with a pass mark (one passed) and two
// without. The pass rate is of the two that had one: 50%, not 25%.
TEST(ReportFigures, ThePassRateCountsOnlyAttemptsThatHadAPassMark) {
  ReportData data;
  const std::string bank(64, 'p');
  data.scores = {{"", bank, 4, 0, 2, 1, 0, {}, {}}, {"", bank, 4, 4, 2, 1, 1, {}, {}}};
  const auto banks = report_figures(data, std::nullopt);
  ASSERT_EQ(banks.size(), 1u);
  EXPECT_EQ(banks[0].attempts, 4);
  ASSERT_TRUE(banks[0].pass_rate);
  EXPECT_DOUBLE_EQ(*banks[0].pass_rate, 0.5);
}

}  // namespace
