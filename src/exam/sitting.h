#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

#include "exam/answers.h"
#include "questions/question.h"
#include "records/attempt.h"

// One sitting of the exam: who sits it, when it began, and the attempt it
// ends in, with an id of its own from the moment Start is pressed.
class Sitting {
 public:
  // bank_identity: the bank's SHA-256, as the records keep it.
  Sitting(std::optional<std::string> candidate, std::span<const Question> bank,
          std::string bank_identity);

  // Start was pressed; typed is the name typed on the intro screen, if any.
  void start(const std::string& typed);

  // The attempt as it stands at the end, with the answers confirmed.
  Attempt finish(const Answers& answers, const std::string& ended_by) const;

 private:
  std::string candidate_;
  std::span<const Question> bank_;
  std::string bank_identity_;
  std::string id_;
  Attempt::Time started_at_{};
};
