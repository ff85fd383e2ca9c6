#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "records/attempt.h"
#include "records/result_lines.h"
#include "records/spool.h"
#include "records/store.h"

// Keeps every finished attempt of one target: in the store when it can take
// it, else in the local spool, which every later start with that target
// sends on first, oldest first.
class Recorder {
 public:
  // Opens a store for a target; the tests give one that fails on purpose.
  using StoreOpener = std::function<std::unique_ptr<AttemptStore>(const std::string& target)>;

  // At start-up. Throws StoreError (unusable) for a target that can never
  // work; a target that cannot be reached now only gets a warning, written
  // through warn, and the exam goes on.
  Recorder(std::string target, Spool spool, const std::function<void(const std::string&)>& warn,
           StoreOpener opener = {});

  // Sends what the spool holds for this target's store, oldest first.
  // Returns how many were sent; stops at the first that the store cannot
  // take now, and sets aside (with a warning) any it can never take.
  int send_spooled();

  // Keeps a finished attempt. Returns a line for the result screen when it
  // went to the spool instead of the store, or could not be kept at all.
  std::optional<std::string> keep(const Attempt& attempt);

  static constexpr const char* kSpooledLine = records::kSpooledLine;
  static constexpr const char* kLostLine = records::kLostLine;

 private:
  std::unique_ptr<AttemptStore> open();

  std::string target_;
  Spool spool_;
  StoreOpener opener_;
  std::function<void(const std::string&)> warn_;
};
