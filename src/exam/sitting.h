#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "attempt/attempt.h"
#include "attempt/pass_mark.h"
#include "exam/answers.h"
#include "exam/order.h"
#include "questions/question.h"

// One sitting of the exam: who sits it, when it began, the order it shows,
// and the attempt it ends in, with an id of its own from the moment Start is
// pressed.
class Sitting {
 public:
  struct Rules {
    std::optional<ShownOrder> order;    // what is shown, in what order; none: the bank as written
    std::optional<std::uint64_t> seed;  // the order's seed, when it was drawn
    std::optional<PassMark> pass_mark;
    // What names its exam in the record (Attempt::exam, exam_id, bank_file).
    std::optional<std::string> exam, exam_id, bank_file;
    // The finished attempts its exam allows, when they could not be counted
    // at Start: the store counts them as it keeps the attempt.
    std::optional<int> attempts_allowed;
  };
  // bank_identity: the whole bank's SHA-256, as the records keep it.
  Sitting(std::optional<std::string> candidate, std::span<const Question> bank, Rules rules,
          std::string bank_identity);

  // A sitting left unfinished, as its skeleton (the attempt it would end in
  // with no answers) holds it, taken up again over the same bank: its id,
  // candidate, start, order and pass mark. Nothing if the skeleton does not
  // fit the bank.
  static std::optional<Sitting> resumed(const Attempt& skeleton, std::span<const Question> bank,
                                        std::string bank_identity);

  // Start was pressed; typed is the name typed on the intro screen, if any.
  void start(const std::string& typed);

  // The store could not count the candidate's attempts at Start.
  void count_attempts_when_kept(int allowed) { rules_.attempts_allowed = allowed; }

  const std::string& id() const { return id_; }
  // The order shown: the one drawn, or the bank's.
  ShownOrder order() const;

  // The attempt as it stands at the end, with the answers confirmed by
  // position as shown.
  Attempt finish(const Answers& answers, const std::string& ended_by) const;

 private:
  std::string candidate_;
  std::span<const Question> bank_;
  Rules rules_;
  std::string bank_identity_;
  std::string id_;
  Attempt::Time started_at_{};
};
