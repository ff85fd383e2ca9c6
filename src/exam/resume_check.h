#pragma once
// The desk's journal lies in the candidate's own account, so a sitting it
// holds is checked whole before it is taken up again: against the bank and
// the rules in force now, never trusted for them.
#include <optional>
#include <span>
#include <string>

#include "attempt/attempt.h"
#include "attempt/pass_mark.h"
#include "exam/order.h"
#include "exam/sitting_progress.h"
#include "questions/question.h"

// The rules in force for this start, which a sitting taken up must fit.
struct RulesInForce {
  Shuffle shuffle = Shuffle::kNone;
  std::optional<int> draw;
  std::optional<PassMark> pass_mark;
  std::optional<int> time_limit_minutes;
};

// Why the journal's sitting cannot be taken up over this bank under these
// rules ("shows a question twice", to follow "its journal "), or nothing.
std::optional<std::string> resume_fault(const Attempt& skeleton, const SittingProgress& progress,
                                        std::span<const Question> bank, const RulesInForce& rules);

// The skeleton with each question's key from the bank, as the journal keeps
// none: by its position where the bank has that question there, else by a
// question of the same prompt and options (a bank edited since); a question
// the bank no longer has keeps no key, and no answer to it is right.
Attempt keyed_from_bank(Attempt skeleton, std::span<const Question> bank);

// The abandoned attempt of a journal that failed its check, from what it
// validly holds: the questions it showed that this bank has (their prompts
// and keys from the bank) with the answers given to them, the candidate's
// name only if it can be one, the pass mark in force. Nothing when no
// question is left.
std::optional<Attempt> abandoned_valid_part(const Attempt& skeleton,
                                            const SittingProgress& progress,
                                            std::span<const Question> bank,
                                            const RulesInForce& rules);
