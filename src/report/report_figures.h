#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "report/report_data.h"

// The item-analysis figures of each bank, from the store's aggregates.
// A figure that cannot be computed (no attempt, no spread) is nothing.

struct OptionFigures {
  std::string text;
  long long chosen = 0;
  bool correct = false;
};

struct QuestionFigures {
  int position = 0;
  std::string prompt;
  long long attempts = 0;                // the attempts shown it
  std::optional<double> facility;        // share right, 0-1
  std::optional<double> discrimination;  // corr(right, score on the rest)
  long long no_answer = 0;
  std::vector<OptionFigures> options;
};

// The figures of one exam's attempts over one bank (exam empty: those of
// no exam file).
struct BankFigures {
  std::optional<std::string> exam;  // its name
  std::string exam_id;
  std::string bank_sha256;
  std::optional<std::string> bank_file;
  long long attempts = 0;
  // Attempts left out of every figure: their score lies outside 0 to their
  // number of questions, which no attempt of this program can have.
  long long set_apart = 0;
  std::optional<double> mean_percent, median_percent, sd_percent, min_percent, max_percent;
  std::optional<double> kr20, sem_percent, pass_rate;
  // Attempts by score: 0-10%, 10-20%, ..., 90-100% (100% in the last).
  std::array<long long, 10> histogram{};
  std::vector<QuestionFigures> questions;  // by bank position
};

// The bank's own questions, when the report is for one bank file: every
// question appears, in the bank's order with its options as written.
struct BankOutline {
  struct Item {
    std::string prompt;
    std::vector<std::string> options;
    std::string answer;
  };
  std::string bank_sha256;
  std::vector<Item> questions;
};

std::vector<BankFigures> report_figures(const ReportData& data,
                                        const std::optional<BankOutline>& outline);
