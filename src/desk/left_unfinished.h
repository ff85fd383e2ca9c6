#pragma once

#include <optional>

#include "attempt/attempt.h"
#include "exam/sitting_progress.h"
#include "records_module/records_client.h"

// The sitting the desk's journal holds for this target, if one was left
// unfinished and can be read (with a candidate, one of theirs alone); one
// that cannot is named and left where it is. ask_store false: whether its
// attempt was kept already is asked of the spool alone (the store is silent).
struct LeftUnfinished {
  Attempt skeleton;
  SittingProgress progress;
};
std::optional<LeftUnfinished> left_unfinished(records::Recorder& recorder,
                                              const std::optional<std::string>& candidate,
                                              bool ask_store);
