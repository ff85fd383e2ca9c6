#pragma once

#include <string>
#include <vector>

#include "records/attempt.h"

// The attempts as CSV (RFC 4180: CRLF line ends, fields holding a comma, a
// quote or a line end quoted, quotes doubled), with the header line
// attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent,bank_sha256,
// pass_mark,passed (both empty for an attempt without a pass mark).
// A cell that a spreadsheet would take for a formula gets a leading "'".
std::string attempts_csv(const std::vector<AttemptSummary>& attempts);
