#pragma once
// What the desk's journal keeps of a sitting under way, so that a crash, a
// power cut or a closed window costs no answer: once at Start, the attempt
// as it would end with no answers (its skeleton: id, candidate, start, bank,
// order and seed, pass mark); then, at every Confirm and move, how far the
// sitting has got.
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "attempt/attempt.h"
#include "questions/question.h"

struct SittingProgress {
  // The answers confirmed, by position as shown: the option's index as shown.
  std::map<int, std::optional<int>> answers;
  int on_show = 0;  // the question on show
  std::chrono::milliseconds time_used{0};
  Attempt::Time written_at{};
  std::string bank_file;  // the bank's path as given; empty for the built-in bank

  bool operator==(const SittingProgress&) const = default;
};

std::string progress_to_json(const SittingProgress& progress);
// Throws std::runtime_error for a text that is not such a record.
SittingProgress progress_from_json(const std::string& text);

// The attempt a sitting left unfinished ends in: the answers it had, at the
// time of its last write, ended "abandoned".
Attempt abandoned_attempt(const Attempt& skeleton, const SittingProgress& progress);

// The time a sitting taken up again has used, as its deadline (fixed at
// Start on the wall clock) counts it: time away counts, whether the window
// was closed, the program killed or the desk switched off. Never less than
// the journal's own count, which ran on the monotonic clock, plus the time
// since its last write, so a wall clock set back gives no time back.
std::chrono::milliseconds time_used_on_resume(const Attempt& skeleton,
                                              const SittingProgress& progress, Attempt::Time now);

// The intro's line about a sitting that can be resumed: whose, begun when
// (local time), how far it got, and with a limit how much time is left.
std::string resume_line(const Attempt& skeleton, const SittingProgress& progress,
                        std::optional<int> time_limit_minutes);
