#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One finished attempt, as it is kept.
struct AnswerRecord {
  int position = 0;        // 0-based, as in the bank
  int shown_position = 0;  // 0-based, as the candidate saw it
  std::string prompt;
  std::vector<std::string> options_shown;  // in the order shown
  std::optional<std::string> chosen;       // none when no option was chosen
  std::string correct;
  bool is_correct = false;

  bool operator==(const AnswerRecord&) const = default;
};

struct Attempt {
  using Time = std::chrono::system_clock::time_point;

  std::string id;  // a random UUID, lower-case
  std::string candidate;
  Time started_at;
  Time finished_at;
  std::string ended_by = "confirm";  // or "time"
  std::string bank_sha256;           // hex
  int score = 0;
  int questions = 0;
  std::string percent;                   // as the result screen shows it
  std::optional<std::string> seed;       // of the order shown, when it was drawn
  std::optional<std::string> pass_mark;  // as given
  std::optional<bool> passed;
  // An exam file's exam: its name (its title, or the standard one) and its
  // id (the SHA-256 of its rules with the bank's identity); the bank file's
  // name. None without an exam file.
  std::optional<std::string> exam, exam_id, bank_file;
  // Its exam allows this many finished attempts and the store could not be
  // asked at Start: the store counts them as it keeps this one, and flags
  // it over_attempts when there were as many already.
  std::optional<int> attempts_allowed;
  std::vector<AnswerRecord> answers;

  bool operator==(const Attempt&) const = default;
};

// The finished attempts its exam allows when the store must count them as it
// keeps this one (not counted at Start, and never for an abandoned attempt).
inline std::optional<int> attempts_to_count(const Attempt& a) {
  if (!a.exam || a.ended_by == "abandoned") return std::nullopt;
  return a.attempts_allowed;
}

// A row of the export: the attempt without its answers, times already text.
struct AttemptSummary {
  std::string attempt_id, candidate, started_at, finished_at, ended_by;
  int score = 0;
  int questions = 0;
  std::string percent;
  std::string bank_sha256;
  std::string pass_mark;      // empty without one
  std::string passed;         // "true", "false", or empty without a pass mark
  std::string exam, exam_id;  // empty without an exam file
  std::string over_attempts;  // "true" when kept past the attempts its exam allows, else "false"
};

// A row of the answers' export: one answer with its attempt's keys.
struct AnswerRow {
  std::string attempt_id, candidate, bank_sha256;
  std::string exam, exam_id;  // empty without an exam file
  int position = 0;
  int shown_position = 0;
  std::string prompt;
  std::optional<std::string> chosen;
  std::string correct;
  bool is_correct = false;
};
