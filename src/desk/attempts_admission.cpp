/*
 * Decides admission without blocking the event loop. ask() starts the store's count on another
 * thread and arms a timer; poll() rearms that timer until the count is ready or the wait is spent;
 * answer() then hands over the reply and notes whether a count backed it.
 */
#include "desk/attempts_admission.h"

namespace {

constexpr int kPollMs = 50;
// How long a candidate waits at Start for the store's count before the exam
// begins without it.
constexpr auto kCountWait = std::chrono::seconds(3);

}  // namespace

std::string AttemptsAdmission::refusal(const std::string& candidate, long long finished,
                                       int allowed) {
  const std::string times = finished == 1 ? " attempt" : " attempts";
  return candidate + " has " + std::to_string(finished) + " finished" + times +
         " of this exam, and it allows " + std::to_string(allowed) + ": it cannot be sat again.";
}

void AttemptsAdmission::ask(const std::string& candidate, QuizHooks::Admission answer) {
  candidate_ = candidate;
  answer_ = std::move(answer);
  records::Recorder* recorder = &recorder_;
  count_ = std::async(std::launch::async,
                      [recorder, candidate, exam = exam_]() -> std::optional<long long> {
                        try {
                          return recorder->finished_attempts(candidate, exam);
                        } catch (const std::exception&) {
                          return std::nullopt;  // the store refuses now: counted as it keeps
                        }
                      });
  asked_at_ = std::chrono::steady_clock::now();
  poll_.schedule(kPollMs);
}

void AttemptsAdmission::poll() {
  if (count_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    const auto finished = count_.get();
    // With 2 allowed, 2 finished attempts refuse and 1 admits. An empty count, from a store that
    // threw, admits as uncounted.
    if (finished && *finished >= allowed_) {
      return answer(refusal(candidate_, *finished, allowed_), true);
    }
    return answer(std::nullopt, finished.has_value());
  }
  // Tested after readiness, so a count that arrives by the last poll still decides.
  if (std::chrono::steady_clock::now() - asked_at_ >= kCountWait) {
    return answer(std::nullopt, false);
  }
  poll_.schedule(kPollMs);
}

void AttemptsAdmission::answer(std::optional<std::string> refusal, bool counted) {
  uncounted_ = !counted;
  QuizHooks::Admission answer = std::move(answer_);
  // Cleared before the call, so the callback may ask again without its new answer being wiped.
  answer_ = nullptr;
  if (answer) answer(std::move(refusal));
}

void AttemptsAdmission::stop() {
  poll_.cancel();
  answer_ = nullptr;
  // The task holds a pointer to the recorder, so it must end first. The future is invalid before
  // any ask and once poll() has taken its result.
  if (count_.valid()) count_.wait();
}
