/*
 * Turns the recorder's stored JSON for an unfinished sitting into an attempt and its progress, or
 * returns nullopt.
 */
#include "desk/left_unfinished.h"

#include "attempt/attempt_json.h"
#include "text/error_line.h"

std::optional<LeftUnfinished> left_unfinished(records::Recorder& recorder,
                                              const std::optional<std::string>& candidate,
                                              bool ask_store) {
  try {
    const auto found = recorder.unfinished_sitting(candidate, ask_store);
    if (!found) return std::nullopt;
    // Both conversions run inside the try, so an exception from either ends in the warning below.
    return LeftUnfinished{attempt_from_json(found->skeleton), progress_from_json(found->progress)};
  } catch (const std::exception& e) {
    print_error(std::string("warning: an unfinished sitting cannot be read: ") + e.what());
    return std::nullopt;
  }
}
