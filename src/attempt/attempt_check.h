#pragma once

#include <optional>
#include <string>

#include "attempt/attempt.h"

// Whether an attempt's figures agree with its answers, as every attempt of
// this program does: at least one question and an answer for each, an
// answer right exactly when its chosen text is its key, the score the
// answers right, the percentage and the pass as the result screen works
// them out; and what names its exam is of the shapes this program gives it.
// Why not (to follow "the attempt's "), or nothing. A store
// refuses an attempt that fails, so one forged in a spool is set aside.
std::optional<std::string> attempt_fault(const Attempt& attempt);
