#pragma once

#include <string>
#include <vector>

#include "attempt/attempt.h"

// An attempt as JSON text, as the spool keeps it until it can be sent.
std::string attempt_to_json(const Attempt& attempt);
// Throws std::runtime_error on text that is no attempt.
Attempt attempt_from_json(const std::string& text);

// The options as shown, as a JSON array, as the stores keep them; an empty
// or unreadable text reads as none.
std::string options_json(const std::vector<std::string>& options);
std::vector<std::string> options_from_json(const std::string& text);
