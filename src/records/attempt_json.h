#pragma once

#include <string>

#include "records/attempt.h"

// An attempt as JSON text, as the spool keeps it until it can be sent.
std::string attempt_to_json(const Attempt& attempt);
// Throws std::runtime_error on text that is no attempt.
Attempt attempt_from_json(const std::string& text);
