#pragma once

#include <optional>
#include <string>

#include "attempt/attempt.h"
#include "certificate/certificate_client.h"
#include "records_module/records_client.h"

// The line the result screen shows while the attempt is being kept.
inline constexpr const char* kSavingLine = "Saving your result\u2026";

// Keeps a finished attempt in its store or the spool; should anything on
// that way fail, the attempt goes to standard error as JSON, never nowhere.
// Returns the result screen's line, if any.
std::optional<std::string> keep_attempt(records::Recorder& recorder, const Attempt& attempt);

// Keeps the attempt (recorder: none without --record) and writes its
// certificate (certificate_folder: none without --certificate); returns the
// result screen's line. Runs off the event loop, and touches nothing of the
// window.
std::optional<std::string> save_attempt(records::Recorder* recorder,
                                        const std::optional<std::string>& certificate_folder,
                                        const Attempt& attempt,
                                        const certificate::Heading& heading = {});
