#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "modules/load_module.h"
#include "questions/question.h"
#include "records/attempt.h"
#include "records/result_lines.h"

struct quiz_recorder;

// The program's side of the records module: loaded on first use, from the
// program's own folder (a build tree) or from the installed module folder.
namespace records {

// A store that cannot work, or a module that cannot be loaded: exit status 1.
using Refused = modules::Refused;

// Keeps the attempts of one target for one run of the program.
class Recorder {
 public:
  // As at start-up: throws Refused for a target that can never work; a
  // target that cannot be reached now is only reported through warn.
  Recorder(const std::string& target, void (*warn)(const char* warning, void* context),
           void* context);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  int send_spooled();
  // The line for the result screen when the attempt went to the spool (or
  // could not be kept at all), else nothing.
  std::optional<std::string> keep(const Attempt& attempt);

 private:
  quiz_recorder* recorder_ = nullptr;
};

std::string export_csv(const std::string& target);
void init_store(const std::string& target);
// SHA-256 of the bank's canonical text: its identity in the records.
std::string bank_identity(std::span<const Question> questions);

}  // namespace records
