#pragma once

#include <optional>
#include <string>
#include <vector>

class AttemptStore;

// What the item-analysis report needs from a store, aggregated there: its
// size grows with the banks, questions and scores, never with the attempts.
// Abandoned attempts are left out: they are not a measure of anyone.

// Finished attempts of one exam (exam_id empty: none) and bank with one
// number of questions and one score; the exam's name and the bank file's, as
// one of them kept it.
struct ScoreCount {
  std::string exam_id, bank_sha256;
  long long questions = 0, score = 0;
  long long attempts = 0;
  long long with_pass_mark = 0, passed = 0;
  std::optional<std::string> exam, bank_file;
};

// One question of one bank over the attempts shown it. Rest is the score on
// the rest of the exam (the attempt's score less this question's).
struct QuestionSums {
  std::string exam_id, bank_sha256;
  int position = 0;
  long long attempts = 0, right = 0, answered = 0;
  long long rest = 0, rest_squares = 0, right_rest = 0;
  std::string prompt, correct;
  std::optional<std::string> options_shown;  // JSON array, as one attempt saw them
};

// How many attempts chose one option of one question.
struct ChoiceCount {
  std::string exam_id, bank_sha256;
  int position = 0;
  std::string chosen;
  long long attempts = 0;
};

struct ReportData {
  std::vector<ScoreCount> scores;
  std::vector<QuestionSums> questions;  // by bank, then position
  std::vector<ChoiceCount> choices;
};

// Reads the aggregates of every bank in the store, or of one.
ReportData read_report_data(AttemptStore& store, const std::optional<std::string>& bank_sha256);
