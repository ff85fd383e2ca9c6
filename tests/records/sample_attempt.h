/*
 * Builds an attempt in memory whose score, percentage and answers agree, as the stores refuse one
 * whose figures differ.
 */
#pragma once

#include <chrono>
#include <string>

#include "attempt/attempt.h"
#include "attempt/percent.h"
#include "attempt/uuid.h"

// An attempt of n questions, the first `right` of them answered right, the
// last one unanswered.
inline Attempt sample_attempt(const std::string& candidate, int n = 3, int right = 1) {
  Attempt a;
  // A fresh id per call keeps a second sample from passing as a retry of the first.
  a.id = random_uuid();
  a.candidate = candidate;
  a.started_at = std::chrono::system_clock::now() - std::chrono::minutes(5);
  a.finished_at = std::chrono::system_clock::now();
  a.bank_sha256 = std::string(64, 'a');
  a.score = right;
  a.questions = n;
  a.percent = n > 0 ? format_percent(right, n) : "0.0%";
  for (int i = 0; i < n; ++i) {
    AnswerRecord r;
    r.position = i;
    r.prompt = " Question " + std::to_string(i + 1) + "?";
    r.correct = "Right";
    // For n=3, right=1 the choices are Right, Wrong, none; when right equals n, the last is
    // answered too.
    if (i < right)
      r.chosen = "Right";
    else if (i < n - 1)
      r.chosen = "Wrong";
    r.is_correct = i < right;
    r.shown_position = i;
    r.options_shown = {"Wrong", "Right"};
    a.answers.push_back(r);
  }
  return a;
}
