/*
 * Turns the store's aggregates into figures for each pair of exam and bank. Score counts are first
 * grouped by that pair, with impossible scores set apart; each group then gets its score figures,
 * and after them its question figures, which need the attempts and standard deviation already
 * worked out. Comparisons and spreads are kept in exact integers as long as possible, and become
 * floating point only at the final division. The groups hold pointers into the ReportData, which
 * must outlive them.
 */
#include "report/report_figures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

namespace {

// Products of sums over millions of attempts: beyond 64 bits for large stores.
__extension__ typedef __int128 Wide;

// A percentage as the fraction score / questions, compared exactly.
bool lower_percent(const ScoreCount& a, const ScoreCount& b) {
  // Cross-multiplied, which holds only because group_scores lets through no group with zero
  // questions. 1 of 3 and 2 of 6 give 6 and 6, so neither is lower, where rounded percentages
  // might differ.
  return Wide{a.score} * b.questions < Wide{b.score} * a.questions;
}

double percent_of(const ScoreCount& c) {
  return 100.0 * static_cast<double>(c.score) / static_cast<double>(c.questions);
}

// The middle value (or the mean of the two middle ones) of the attempts'
// percentages, their groups sorted.
double median_percent(std::vector<ScoreCount> groups, long long attempts) {
  // Sorts its own copy, then walks the groups as if each attempt stood in line. With two attempts
  // at 50% and two at 80%, index 1 falls in the first group and index 2 becomes 0 in the second,
  // so the median is 65.
  std::ranges::sort(groups, lower_percent);
  const auto at = [&groups](long long index) {
    for (const auto& g : groups) {
      if (index < g.attempts) return percent_of(g);
      index -= g.attempts;
    }
    return percent_of(groups.back());
  };
  if (attempts % 2 == 1) return at(attempts / 2);
  return (at(attempts / 2 - 1) + at(attempts / 2)) / 2.0;
}

void add_score_figures(BankFigures& bank, const std::vector<ScoreCount>& groups) {
  long long with_pass_mark = 0, passed = 0;
  double sum = 0;
  for (const auto& g : groups) {
    bank.attempts += g.attempts;
    with_pass_mark += g.with_pass_mark;
    passed += g.passed;
    sum += percent_of(g) * static_cast<double>(g.attempts);
    // Integer division picks the bin: 7 of 20 gives 70 / 20 = 3, the 30-40% bin. A full score
    // gives 10, which min brings back into the last bin.
    const auto bin = std::min<long long>(9, 10 * g.score / g.questions);
    bank.histogram[static_cast<std::size_t>(bin)] += g.attempts;
  }
  // The rate is over the attempts that had a pass mark, not over all of them; with none, it stays
  // nothing.
  if (with_pass_mark > 0) {
    bank.pass_rate = static_cast<double>(passed) / static_cast<double>(with_pass_mark);
  }
  // A group whose attempts were all set apart arrives empty, and minmax below must not be given an
  // empty range.
  if (bank.attempts == 0) return;
  const auto n = static_cast<double>(bank.attempts);
  const double mean = sum / n;
  const auto [lowest, highest] = std::ranges::minmax(groups, lower_percent);
  double squares = 0;
  for (const auto& g : groups) {
    squares += (percent_of(g) - mean) * (percent_of(g) - mean) * static_cast<double>(g.attempts);
  }
  // When all percentages are equal, the rounded sum could leave a mean slightly off and a tiny
  // false deviation. The exact comparison detects this case and gives the percentage itself and 0.
  const bool no_spread = !lower_percent(lowest, highest);
  bank.mean_percent = no_spread ? percent_of(lowest) : mean;
  bank.sd_percent = no_spread ? 0.0 : std::sqrt(squares / n);
  bank.min_percent = percent_of(lowest);
  bank.max_percent = percent_of(highest);
  bank.median_percent = median_percent(groups, bank.attempts);
}

// Pearson's correlation of right/wrong with the score on the rest of the
// exam, from the sums; nothing where either does not vary.
std::optional<double> discrimination(const QuestionSums& q) {
  // Every term is scaled by n squared, which cancels in the ratio. Right is 0 or 1, so its sum is
  // also its sum of squares. Four attempts, two right with rest 3 and two wrong with rest 1, give
  // covariance 4*6 - 2*8 = 8 and spreads 4 and 16, hence 8 / sqrt(64) = 1.
  const Wide n = q.attempts;
  const Wide covariance = n * q.right_rest - Wide{q.right} * q.rest;
  const Wide right_spread = n * q.right - Wide{q.right} * q.right;
  const Wide rest_spread = n * q.rest_squares - Wide{q.rest} * q.rest;
  if (n < 2 || right_spread <= 0 || rest_spread <= 0) return std::nullopt;
  const long double r =
      static_cast<long double>(covariance) /
      std::sqrt(static_cast<long double>(right_spread) * static_cast<long double>(rest_spread));
  // Rounding can carry r a hair past 1 or -1.
  return static_cast<double>(std::clamp(r, -1.0L, 1.0L));
}

// KR-20: k/(k-1) * (1 - sum of p*q / variance of the scores), computed as a
// ratio of exact integer sums. Only where every attempt answered the same k
// questions, and the scores vary.
std::optional<double> kr20(const std::vector<ScoreCount>& groups,
                           const std::vector<const QuestionSums*>& questions, long long k,
                           long long attempts) {
  if (k < 2 || attempts < 2) return std::nullopt;
  for (const auto& g : groups) {
    if (g.questions != k) return std::nullopt;
  }
  if (static_cast<long long>(questions.size()) != k) return std::nullopt;
  Wide item_spread = 0;
  for (const auto* q : questions) {
    if (q->attempts != attempts) return std::nullopt;
    // This is p*q times attempts squared, the same scale as score_spread below, so their ratio
    // needs no further division. Two attempts at two questions, scoring 2 and 0, give 1 + 1 = 2
    // against 2*4 - 2*2 = 4, so KR-20 is 2 * (1 - 0.5) = 1.
    item_spread += Wide{q->right} * (attempts - q->right);
  }
  Wide sum = 0, squares = 0;
  for (const auto& g : groups) {
    sum += Wide{g.score} * g.attempts;
    squares += Wide{g.score} * g.score * g.attempts;
  }
  const Wide score_spread = Wide{attempts} * squares - sum * sum;
  if (score_spread <= 0) return std::nullopt;
  const long double ratio =
      static_cast<long double>(item_spread) / static_cast<long double>(score_spread);
  return static_cast<double>(static_cast<long double>(k) / (k - 1) * (1.0L - ratio));
}

// The options as one attempt saw them, then any other text an attempt chose.
std::vector<std::string> options_seen(const QuestionSums& q,
                                      const std::vector<const ChoiceCount*>& choices) {
  std::vector<std::string> texts;
  if (q.options_shown) {
    // With exceptions off, bad JSON yields a value that is no array, and the list is built from
    // the correct answer and the choices alone.
    const auto parsed = nlohmann::json::parse(*q.options_shown, nullptr, false);
    if (parsed.is_array()) {
      for (const auto& option : parsed) {
        if (option.is_string()) texts.push_back(option.get<std::string>());
      }
    }
  }
  const auto add = [&texts](const std::string& text) {
    if (std::ranges::find(texts, text) == texts.end()) texts.push_back(text);
  };
  add(q.correct);
  for (const auto* c : choices) add(c->chosen);
  return texts;
}

// Either sums or item may be null, but not both: without an item, the prompt and options come from
// sums. A bank question nobody was shown has an item alone, and returns early with its options at
// zero and no facility.
QuestionFigures question_figures(int position, const QuestionSums* sums,
                                 const std::vector<const ChoiceCount*>& choices,
                                 const BankOutline::Item* item) {
  QuestionFigures figures;
  figures.position = position;
  figures.prompt = item != nullptr ? item->prompt : sums->prompt;
  std::vector<std::string> texts;
  std::string correct;
  if (item != nullptr) {
    texts = item->options;
    correct = item->answer;
  } else {
    texts = options_seen(*sums, choices);
    correct = sums->correct;
  }
  for (const auto& text : texts) {
    OptionFigures option{text, 0, text == correct};
    for (const auto* c : choices) {
      // Assigned, not added: this relies on one count for each option text of a question.
      if (c->chosen == text) option.chosen = c->attempts;
    }
    figures.options.push_back(std::move(option));
  }
  if (sums == nullptr) return figures;
  figures.attempts = sums->attempts;
  figures.no_answer = sums->attempts - sums->answered;
  if (sums->attempts > 0) {
    figures.facility = static_cast<double>(sums->right) / static_cast<double>(sums->attempts);
  }
  figures.discrimination = discrimination(*sums);
  return figures;
}

// The score counts by exam, then bank (those of no exam file first), with
// the attempts set apart and a count that names each group.
using GroupKey = std::pair<std::string, std::string>;  // exam id, bank SHA-256
struct ScoreGroups {
  std::map<GroupKey, std::vector<ScoreCount>> scores;
  std::map<GroupKey, long long> set_apart;
  std::map<GroupKey, const ScoreCount*> named;
};

ScoreGroups group_scores(const ReportData& data, const std::optional<BankOutline>& outline) {
  ScoreGroups groups;
  for (const auto& s : data.scores) {
    const GroupKey key{s.exam_id, s.bank_sha256};
    // The first count with a name wins, and later ones for the same key are ignored. Counts set
    // apart can name the group too.
    if (s.exam || s.bank_file) groups.named.try_emplace(key, &s);
    if (s.questions > 0 && s.score >= 0 && s.score <= s.questions) {
      groups.scores[key].push_back(s);
    } else {
      // The empty entry keeps a bank in the report when all its attempts are set apart, for
      // example a score of 12 of 10.
      groups.scores.try_emplace(key);
      groups.set_apart[key] += s.attempts;
    }
  }
  // A bank asked of the report shows even with no attempt.
  if (outline && std::ranges::none_of(groups.scores, [&](const auto& entry) {
        return entry.first.second == outline->bank_sha256;
      })) {
    groups.scores.try_emplace(GroupKey{"", outline->bank_sha256});
  }
  return groups;
}

// Each question's figures of one group's attempts, with KR-20 and the SEM.
void add_question_figures(BankFigures& bank, const std::vector<ScoreCount>& counts,
                          const ReportData& data, const std::optional<BankOutline>& outline) {
  std::map<int, const QuestionSums*> sums;
  for (const auto& q : data.questions) {
    if (q.exam_id == bank.exam_id && q.bank_sha256 == bank.bank_sha256) sums[q.position] = &q;
  }
  std::map<int, std::vector<const ChoiceCount*>> choices;
  for (const auto& c : data.choices) {
    if (c.exam_id == bank.exam_id && c.bank_sha256 == bank.bank_sha256) {
      choices[c.position].push_back(&c);
    }
  }
  std::vector<const QuestionSums*> all_sums;
  for (const auto& [position, q] : sums) all_sums.push_back(q);

  // With an outline, k is the bank's full length, so a question without sums makes kr20 give
  // nothing. Without one, k is the number of positions that have sums.
  const long long k = outline ? static_cast<long long>(outline->questions.size())
                              : static_cast<long long>(sums.size());
  bank.kr20 = kr20(counts, all_sums, k, bank.attempts);
  if (bank.kr20 && bank.sd_percent) {
    // max keeps the root real should rounding lift KR-20 above 1. A deviation of 20 and a KR-20 of
    // 0.75 give 20 * 0.5 = 10 percentage points.
    bank.sem_percent = *bank.sd_percent * std::sqrt(std::max(0.0, 1.0 - *bank.kr20));
  }
  if (outline) {
    for (std::size_t i = 0; i < outline->questions.size(); ++i) {
      // Positions count from 0 in the bank's order, so the index finds the sums and choices of the
      // same question. Indexing choices gives an empty list where nobody chose.
      const int position = static_cast<int>(i);
      const auto found = sums.find(position);
      bank.questions.push_back(question_figures(position,
                                                found != sums.end() ? found->second : nullptr,
                                                choices[position], &outline->questions[i]));
    }
  } else {
    for (const auto& [position, q] : sums) {
      bank.questions.push_back(question_figures(position, q, choices[position], nullptr));
    }
  }
}

}  // namespace

std::vector<BankFigures> report_figures(const ReportData& data,
                                        const std::optional<BankOutline>& outline) {
  ScoreGroups groups = group_scores(data, outline);
  std::vector<BankFigures> banks;
  for (const auto& [key, counts] : groups.scores) {
    // Skips other banks even if the data holds them; one bank may still give several entries, one
    // for each exam.
    if (outline && key.second != outline->bank_sha256) continue;
    BankFigures bank;
    bank.exam_id = key.first;
    bank.bank_sha256 = key.second;
    if (const auto found = groups.named.find(key); found != groups.named.end()) {
      bank.exam = found->second->exam;
      bank.bank_file = found->second->bank_file;
    }
    // A key with nothing set apart gets 0 here. The insertion goes into another map than the one
    // being walked.
    bank.set_apart = groups.set_apart[key];
    add_score_figures(bank, counts);
    add_question_figures(bank, counts, data, outline);
    banks.push_back(std::move(bank));
  }
  return banks;
}
